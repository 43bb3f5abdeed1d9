#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "copilote/fiches/fiches.hpp"

/// Other wordings of each prepared question and keywords of its answer, written once by the
/// AI and kept in "fiches.json" under a key of the card's content.
namespace copilote {

/// What the AI wrote for one card; both lists hold texts only and may be empty.
struct Variantes {
  std::vector<std::string> variantes;
  std::vector<std::string> mots_cles;
};

/// The first 16 hexadecimal digits of the SHA-1 of question, LF, answer: a change of either
/// misses the cache; the keywords play no part.
std::string cle_fiche(const Entree& entree);

/// The entries, in order, completed with their cached variants and keywords; the cards that
/// the cache does not know are first sent to the AI in one request, when an engine is
/// configured. A card's own non-empty keywords win over the AI's. The older
/// "preparees-*.json" files of `cache` are merged and removed. A damaged cache file or record
/// counts as absent; a cache that cannot be written is reported on the error stream.
std::vector<Entree> enrichir_preparees(const std::vector<Entree>& entrees,
                                       const std::function<void(const std::string&)>& sur_statut,
                                       const std::filesystem::path& cache);

/// One request for all `entrees`: their records in order, empty for a card the answer does
/// not name. Throws the engine's failure, or when the answer holds no JSON array.
std::vector<Variantes> variantes_par_ia(const std::vector<Entree>& entrees);

}  // namespace copilote
