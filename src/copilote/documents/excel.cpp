#include <algorithm>

#include "copilote/documents/bureautique.hpp"
#include "copilote/documents/tableaux.hpp"
#include "hote/openpyxl.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

bool cellule_vide(const Cellule& cellule) {
  return texte_de_cellule(cellule).empty();
}

/// Rows end at their last value, so a data row may reach past the header row's end. As in a
/// sheet whose rows all have its width, such a cell is paired with an empty header; widening the
/// header row alone does that.
void elargir_entete(std::vector<std::vector<Cellule>>& rangees) {
  std::size_t largeur = 0;
  for (const auto& rangee : rangees) largeur = std::max(largeur, rangee.size());
  for (auto& rangee : rangees) {
    if (std::all_of(rangee.begin(), rangee.end(), cellule_vide)) continue;
    rangee.resize(largeur);
    return;
  }
}

}  // namespace

std::string xlsx_en_markdown(const std::filesystem::path& chemin, std::size_t rangees_max) {
  std::vector<std::string> blocs;
  for (auto& feuille : hote::openpyxl::lire(chemin, rangees_max)) {
    elargir_entete(feuille.rangees);
    const std::vector<std::string> lignes = lignes_de_tableau(feuille.rangees);
    if (lignes.empty()) continue;
    blocs.push_back("## " + feuille.titre + "\n\n" + socle::joindre(lignes, "\n"));
  }
  return socle::joindre(blocs, "\n\n");
}

}  // namespace copilote
