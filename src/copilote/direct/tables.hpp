#pragma once

#include <array>
#include <string_view>

namespace copilote {

/// How an AI answer marks a question for the user to ask.
inline constexpr std::array<std::string_view, 4> PREFIXES_DEMANDE{
    "À DEMANDER :", "A DEMANDER :", "À DEMANDER:", "A DEMANDER:"};

/// Card genres that are not shown twice.
inline constexpr std::array<std::string_view, 2> GENRES_SANS_DOUBLON{"fiche", "type"};

}  // namespace copilote
