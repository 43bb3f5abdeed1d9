#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace socle {

/// The one way a UTF-8 text becomes a path, whatever the system's own encoding.
std::filesystem::path chemin(std::string_view utf8);
/// The path as UTF-8.
std::string texte_du_chemin(const std::filesystem::path& chemin);

}  // namespace socle
