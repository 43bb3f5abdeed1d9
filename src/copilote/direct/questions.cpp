// Live questions: the complete questions of what the other party is still saying go to the AI
// at once, and nothing is asked twice within a few minutes.
#include "analyse/demandes.hpp"
#include "copilote/direct/tables.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "moteurs/config.hpp"
#include "socle/texte.hpp"

namespace copilote {

void Divuzeda::questions_en_direct(const std::string& texte, bool pause_apres) {
  // In standby nothing goes to the AI, whatever the transcriber still hands over.
  if (!reglages_.booleen("auto", true) || !etat_.ecoute_active) return;
  std::vector<std::string> phrases;
  for (const std::string_view morceau : analyse::fin_de_phrase().couper(socle::rogner(texte)))
    if (const std::string_view phrase = socle::rogner(morceau); !phrase.empty())
      phrases.emplace_back(phrase);
  // The last sentence of a partial snapshot may be unfinished.
  if (!pause_apres && !phrases.empty()) phrases.pop_back();
  for (const std::string& phrase : phrases)
    if (socle::finit_par(phrase, "?") && socle::nombre_de_mots(phrase) >= 3 && !deja_posee(phrase))
      traiter_question(phrase, texte);
}

void Divuzeda::traiter_question(const std::string& question,
                                const std::optional<std::string>& en_cours) {
  if (!moteurs::moteur_configure()) return;
  const std::optional<Entree> preparee = fiche(question);
  if (preparee)
    for (const std::string_view genre : GENRES_SANS_DOUBLON)
      if (tableau_.vue(cle_de_carte(genre, preparee->question))) return;
  portillon_.envoyer_en_direct(question, tableau_.direct_id(), socle::Horloge::date());
  envoyer(question, false, preparee ? std::optional<std::string>(preparee->question) : std::nullopt,
          en_cours);
}

bool Divuzeda::deja_posee(const std::string& question) {
  return portillon_.deja_posee(question, socle::Horloge::date());
}

}  // namespace copilote
