// The end-of-turn wait: a sentence without a recognised request goes to the AI once the other
// party has stopped speaking.
#include "copilote/direct/lignes.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "socle/horloge.hpp"

namespace copilote {

void Divuzeda::attendre_fin_du_tour(const std::string& texte, std::optional<Jeton> jeton,
                                    double delai) {
  const Jeton tour = jeton ? *jeton : portillon_.nouveau_tour();
  // The timer only queues: the decision is the loop's.
  minuteur_.programmer(duree(delai), [this, tour, texte] {
    evenements_.mettre(Evenement::fin_tour, socle::Json::array({tour, texte}));
  });
}

void Divuzeda::fin_du_tour(Jeton jeton, const std::string& texte) {
  if (portillon_.tour() != jeton) return;
  const socle::Date date = socle::Horloge::date();
  const double maintenant = socle::Horloge::secondes();
  const bool en_voix = ecoute_ && ecoute_->en_voix;
  const double derniere_voix = ecoute_ ? ecoute_->derniere_voix.load() : 0.0;
  if (en_voix || maintenant - derniere_voix < ATTENTE_TOUR) {
    attendre_fin_du_tour(texte, jeton, VERIFICATION_TOUR);
    return;
  }
  portillon_.annuler_tour();
  if (etat_.ecoute_active && portillon_.prendre_incertaine(date)) envoyer(texte, true);
}

}  // namespace copilote
