// Answers without the AI: the prepared answer of a question, and the best document passage.
#include "copilote/direct/lignes.hpp"
#include "copilote/journal/grammaire.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "socle/texte.hpp"

namespace copilote {

// Fewer than three words, or no matcher, gives no prepared answer. The local shared pointer keeps
// the matcher alive through the search, even if another one takes its place meanwhile.
std::optional<Entree> Divuzeda::fiche(const std::string& texte) const {
  const std::shared_ptr<Rapprocheur> rapprocheur = this->rapprocheur();
  if (!rapprocheur || socle::nombre_de_mots(texte) < 3) return std::nullopt;
  return rapprocheur->chercher(texte);
}

// Journals the prepared answer before showing it, the same order as `secours`. A missing score is
// journaled as 0.0 and missing keywords are sent as an empty list, so the pair has the same fields
// either way.
void Divuzeda::montrer_fiche(const Entree& fiche) {
  noter(ligne_fiche(heure_locale(), fiche.question, fiche.score.value_or(0.0), fiche.reponse));
  evenements_.mettre(Evenement::fiche,
                     {{"titre", fiche.question},
                      {"reponse", fiche.reponse},
                      {"mots_cles", fiche.mots_cles.value_or(std::vector<std::string>{})}});
}

// Returns true once a passage has been journaled and shown. With no matcher or no passage it
// returns false and leaves both the journal and the page untouched.
bool Divuzeda::secours(const std::string& question) {
  const std::shared_ptr<Rapprocheur> rapprocheur = this->rapprocheur();
  const std::optional<PassageNote> passage =
      rapprocheur ? rapprocheur->passage(question) : std::nullopt;
  if (!passage) return false;
  // Journaled first: the page never shows an answer that the journal lacks.
  noter(ligne_document(heure_locale(), passage->document, passage->texte));
  evenements_.mettre(Evenement::passage, {{"question", question},
                                          {"document", passage->document},
                                          {"titre", passage->titre},
                                          {"texte", passage->texte},
                                          {"score", passage->score}});
  return true;
}

}  // namespace copilote
