/*
 * Cuts a text into sentences, hands each to analyse::demandes for its pieces, and decides which
 * pieces are questions, either on their own wording or because they lean on the question that
 * opens their sentence.
 */
#include "copilote/langue/demandes.hpp"

#include "analyse/demandes.hpp"
#include "copilote/langue/questions.hpp"
#include "socle/texte.hpp"

namespace copilote {

const socle::Motif& motif_question_indirecte() {
  // The space after «si» is part of the pattern: «si oui» matches, «situation» does not.
  static const socle::Motif motif(
      R"(^(ce que|ce qu.|ce qui|ce dont|si |s.il|o[uù] |quand |qui |à quel|de quel|lequel|laquelle|lesquel))",
      {.sans_casse = true});
  return motif;
}

std::vector<DemandeQuestion> demandes_questions(std::string_view texte) {
  std::vector<DemandeQuestion> resultat;
  const std::string_view propre = socle::rogner(texte);
  if (propre.empty()) return resultat;
  for (const std::string_view phrase : analyse::fin_de_phrase().couper(propre)) {
    if (socle::rogner(phrase).empty()) continue;
    const std::vector<analyse::Demande> paires = analyse::demandes(phrase);
    // Reckoned afresh for each sentence, so a piece never leans on a question asked in an earlier
    // one.
    const bool tete = !paires.empty() && paires.front().est && vraie_question(paires.front().texte);
    for (std::size_t i = 0; i < paires.size(); ++i) {
      const analyse::Demande& paire = paires[i];
      const bool suite = i > 0 && tete && motif_question_indirecte().au_debut(paire.texte);
      const bool question = paire.est && (vraie_question(paire.texte) || suite);
      resultat.push_back({paire.texte, paire.est, question});
    }
  }
  return resultat;
}

}  // namespace copilote
