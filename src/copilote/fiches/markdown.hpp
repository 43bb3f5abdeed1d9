#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "copilote/fiches/fiches.hpp"

namespace copilote {

/// The ".md" entries of a folder (suffix without case; sub-folders not searched), in the
/// order of their lower-cased names. Throws socle::ErreurFichier when it cannot be listed.
std::vector<std::filesystem::path> fichiers_markdown(const std::filesystem::path& dossier);

/// A Markdown file's text as the knowledge store gives it, without its byte-order mark.
/// Throws what the reading throws.
std::string texte_markdown(const std::filesystem::path& fichier);

/// The same, for a reader that skips what it cannot read: without `si_illisible` the failure
/// is thrown, with it the failure is told there and no text comes back.
std::optional<std::string> texte_markdown(const std::filesystem::path& fichier,
                                          const SiIllisible& si_illisible);

/// Whether the last suffix of a path, lower-cased, is ".md".
bool est_markdown(const std::filesystem::path& chemin);

}  // namespace copilote
