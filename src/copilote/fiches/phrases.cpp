/*
 * Cuts a text into sentences of a useful length. Pieces gather in attente, across line ends too,
 * until they reach MOTS_PAR_PHRASE words, so short list items merge into one sentence.
 */
#include "analyse/demandes.hpp"
#include "copilote/fiches/fiches.hpp"
#include "copilote/fiches/motifs.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

/// List marks and stray dashes around a line.
constexpr std::string_view MARQUES_DE_LIGNE = " -\u2022*\t";
constexpr std::size_t MOTS_PAR_PHRASE = 8;
// A shorter remainder is dropped, even when it is the whole text: three words give no sentence.
constexpr std::size_t MOTS_DU_RESTE = 4;

bool phrase_finie(std::string_view texte) {
  return socle::finit_par(texte, ".") || socle::finit_par(texte, "!") ||
         socle::finit_par(texte, "?") || socle::finit_par(texte, ":");
}

}  // namespace

std::vector<std::string> phrases_du_texte(std::string_view texte) {
  const std::string sans_gras = motif_gras().remplacer(texte, "");
  std::vector<std::string> phrases;
  std::string attente;
  for (std::string_view ligne : socle::lignes(sans_gras)) {
    for (std::string_view partie :
         analyse::fin_de_phrase().couper(socle::rogner(ligne, MARQUES_DE_LIGNE))) {
      const std::string_view morceau = socle::rogner(partie);
      if (morceau.empty()) continue;
      std::string suite = attente;
      // "Prix fixe" followed by "Sans engagement" becomes "Prix fixe. Sans engagement".
      if (!attente.empty() && !phrase_finie(attente)) suite += '.';
      suite += ' ';
      suite += morceau;
      attente = std::string(socle::rogner(suite));
      if (socle::nombre_de_mots(attente) >= MOTS_PAR_PHRASE) {
        phrases.push_back(std::move(attente));
        // A moved-from string has an unspecified value, so it is cleared before it is used again.
        attente.clear();
      }
    }
  }
  if (socle::nombre_de_mots(attente) >= MOTS_DU_RESTE) phrases.push_back(std::move(attente));
  return phrases;
}

}  // namespace copilote
