/*
 * Spots questions in two ways: one function collects the sentences of a longer text that a
 * question mark closes, the other judges a single request and also accepts its wording alone. Here
 * only the second uses the two patterns, each compiled once on first use.
 */
#include "copilote/langue/questions.hpp"

#include "analyse/demandes.hpp"
#include "copilote/textes.hpp"
#include "socle/texte.hpp"

namespace copilote {

const socle::Motif& motif_question() {
  static const socle::Motif motif(textes::QUESTION, {.sans_casse = true});
  return motif;
}

const socle::Motif& motif_question_dedans() {
  static const socle::Motif motif(textes::QUESTION_DEDANS, {.sans_casse = true});
  return motif;
}

std::vector<std::string> questions_du_texte(std::string_view texte) {
  std::vector<std::string> questions;
  for (const std::string_view phrase : analyse::fin_de_phrase().couper(socle::rogner(texte))) {
    const std::string_view propre = socle::rogner(phrase);
    if (socle::finit_par(propre, "?") && socle::nombre_de_mots(propre) >= 3)
      questions.emplace_back(propre);
  }
  return questions;
}

bool vraie_question(std::string_view demande) {
  const std::string_view propre = socle::rogner(demande);
  // The opening pattern is tried at the first character, hence on the trimmed text.
  return socle::finit_par(propre, "?") || motif_question().au_debut(propre) ||
         motif_question_dedans().trouve(propre);
}

}  // namespace copilote
