#pragma once

#include <array>
#include <string_view>

namespace copilote {

/// Lower-case texts that betray a recogniser inventing subtitle credits.
inline constexpr std::array<std::string_view, 4> HALLUCINATIONS{
    "amara.org", "merci d'avoir regardé", "sous-titres", "sous-titrage"};

}  // namespace copilote
