#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace copilote {

/// The file address of an absolute path: "file:///C:/…" for a drive letter,
/// "file://server/share/…" for a network path, "file:///…" for a path from the root; "\" and
/// "/" both separate (a long-path prefix "\\?\" is dropped), and every byte of the UTF-8 path other
/// than letters, digits and
/// "_.-~/" is percent-encoded.
std::string adresse_fichier(std::string_view chemin);

/// Opens a file outside the application: PDF, Markdown and text files in the Brave browser
/// when it is installed where BRAVE says, everything else (and those too, without it) with
/// the desktop's default program. Returns without waiting for the viewer. The browser's or
/// the desktop's refusal is thrown.
void ouvrir_fichier(const std::filesystem::path& fichier);

}  // namespace copilote
