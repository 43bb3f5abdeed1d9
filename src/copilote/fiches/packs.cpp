/*
 * Finds the pack files of a mode by the prefix of their names, in a given folder or in "packs"
 * under the resources. An unknown mode or a missing folder gives an empty list, not an error.
 */
#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "copilote/chemins.hpp"
#include "copilote/fiches/fiches.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

/// Mode key to the start of its pack file names; other modes have no packs.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> PREFIXES_PACKS{{
    {"commercial", "vente-"},
    {"entretien", "entretien-"},
}};

}  // namespace

std::vector<fs::path> packs_du_mode(std::string_view mode, const fs::path& dossier_packs) {
  const auto prefixe = std::find_if(PREFIXES_PACKS.begin(), PREFIXES_PACKS.end(),
                                    [&](const auto& paire) { return paire.first == mode; });
  if (prefixe == PREFIXES_PACKS.end()) return {};
  std::error_code erreur;
  if (!fs::is_directory(dossier_packs, erreur)) return {};

  // Names compare without case, as on Windows, where the packs are installed.
  std::vector<std::pair<std::string, fs::path>> trouves;
  std::error_code autre;
  fs::directory_iterator entrees(dossier_packs, erreur);
  // The error-code form of increment ends the loop at a failure instead of throwing, and what was
  // found so far is still returned.
  for (; !erreur && entrees != fs::directory_iterator(); entrees.increment(erreur)) {
    const std::string nom = socle::minuscules(socle::texte_du_chemin(entrees->path().filename()));
    // The length must cover the prefix and ".md": "vente-" has 6 characters, so 9 are needed.
    if (nom.size() >= prefixe->second.size() + 3 && socle::commence_par(nom, prefixe->second) &&
        socle::finit_par(nom, ".md") && !entrees->is_directory(autre))
      trouves.emplace_back(nom, entrees->path());
  }
  // Directory order is unspecified, hence the sort; the path settles names that differ only in
  // case.
  std::sort(trouves.begin(), trouves.end());
  std::vector<fs::path> packs;
  packs.reserve(trouves.size());
  for (auto& [nom, chemin] : trouves) packs.push_back(std::move(chemin));
  return packs;
}

std::vector<fs::path> packs_du_mode(std::string_view mode) {
  return packs_du_mode(mode, chemins().ressources / "packs");
}

}  // namespace copilote
