/*
 * Filters courtesy out of a text in two tests: a line must be short and open with a formula once
 * its leading marks are gone, then hold no match of the second pattern. The whole-text filter
 * applies both to each non-blank line. The patterns are compiled on first use and kept.
 */
#include "copilote/langue/politesse.hpp"

#include <vector>

#include "copilote/textes.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

/// Longer lines say more than courtesy, whatever they open with.
constexpr std::size_t MOTS_D_UNE_POLITESSE = 12;

}  // namespace

const socle::Motif& motif_politesse() {
  static const socle::Motif motif(textes::POLITESSE, {.sans_casse = true});
  return motif;
}

const socle::Motif& motif_fait() {
  static const socle::Motif motif(textes::FAIT);
  return motif;
}

std::string_view sans_puces(std::string_view texte) {
  while (true) {
    // White space and marks can alternate, so passes repeat until one removes nothing: «- Merci»
    // becomes « Merci», then «Merci», and a third pass stops.
    const std::string_view reste = socle::rogner_debut(socle::rogner_debut(texte), "•·-–*");
    if (reste.size() == texte.size()) return reste;
    texte = reste;
  }
}

bool simple_politesse(std::string_view texte) {
  const std::string_view ligne = socle::rogner(sans_puces(texte));
  if (socle::nombre_de_mots(ligne) > MOTS_D_UNE_POLITESSE) return false;
  return motif_politesse().au_debut(ligne).has_value();
}

bool reponse_de_politesse(std::string_view texte) {
  return simple_politesse(texte) && !motif_fait().trouve(sans_puces(texte));
}

std::string sans_politesses(std::string_view texte) {
  std::vector<std::string_view> pleines;
  for (const std::string_view ligne : socle::lignes(texte))
    if (!socle::rogner(ligne).empty()) pleines.push_back(ligne);
  // A lone line comes back with the blank lines around it, which the join below would lose.
  if (pleines.size() <= 1) return reponse_de_politesse(texte) ? std::string() : std::string(texte);
  std::vector<std::string_view> gardees;
  for (const std::string_view ligne : pleines)
    if (!reponse_de_politesse(ligne)) gardees.push_back(ligne);
  return socle::joindre(gardees, "\n");
}

}  // namespace copilote
