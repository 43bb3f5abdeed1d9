#pragma once

#include <filesystem>
#include <string>

namespace copilote {

/// The short name under which a document is shown and cited: a known prefix of its stem
/// (NOMS_DOCUMENTS, first match: a CV is a name that begins with "cv" or "curriculum", as the
/// bridge copies a chosen one; «Conseils pour mon CV» is a note), "RDV …" for a meeting file, the
/// pack title for a pack file, else the stem in words. Reads the file only for a pack ("vente-…" or
/// "entretien-…" Markdown).
std::string nom_document(const std::filesystem::path& fichier);

/// The title of an answer pack: its first line without "#" marks and the closing
/// ": réponses préparées", else the stem in words. A file that cannot be read gives the stem.
std::string titre_pack(const std::filesystem::path& fichier);

}  // namespace copilote
