// Ending the exchange under way, for a new one.
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/orchestre/etat_ecoute.hpp"
#include "copilote/pont/api.hpp"

namespace copilote {

std::optional<std::string> Api::terminer() {
  arreter_simulation();
  c_.activer_ecoute(false);
  c_.nouvel_echange();
  c_.sur_statut(std::string(VEILLE_STATUT));
  c_.vers_js_plus_tard(Evenement::ecoute, c_.etat_ecoute());
  return std::nullopt;
}

void Api::nouvel_echange() {
  c_.nouvel_echange();
}

}  // namespace copilote
