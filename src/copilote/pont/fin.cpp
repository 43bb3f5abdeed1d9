// Ending the exchange under way, for a new one, and starting the debrief of the one closed.
#include <system_error>

#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/orchestre/etat_ecoute.hpp"
#include "copilote/pont/api.hpp"
#include "socle/fichiers.hpp"

namespace copilote {

std::optional<std::string> Api::terminer() {
  const std::filesystem::path journal = c_.echange().journal();
  arreter_simulation();
  c_.activer_ecoute(false);
  c_.nouvel_echange();
  c_.sur_statut(std::string(VEILLE_STATUT));
  c_.vers_js_plus_tard(Evenement::ecoute, c_.etat_ecoute());
  std::error_code erreur;
  if (!std::filesystem::exists(journal, erreur) || !assez_long(journal)) return std::nullopt;
  c_.lancer_debrief(journal);
  return socle::texte_du_chemin(journal.stem());
}

void Api::nouvel_echange() {
  c_.nouvel_echange();
}

}  // namespace copilote
