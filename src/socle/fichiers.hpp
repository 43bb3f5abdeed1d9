#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace socle {

/// The one way a UTF-8 text becomes a path, whatever the system's own encoding.
std::filesystem::path chemin(std::string_view utf8);
/// The path as UTF-8.
std::string texte_du_chemin(const std::filesystem::path& chemin);

/// The whole file as bytes; throws std::filesystem::filesystem_error.
std::string lire_fichier(const std::filesystem::path& fichier);
/// Replaces the file through a temporary in the same folder and a rename, so that a reader
/// sees either the old content or the new one, never a part.
void remplacer_fichier(const std::filesystem::path& fichier, std::string_view contenu);

}  // namespace socle
