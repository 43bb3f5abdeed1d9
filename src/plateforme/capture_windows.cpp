#include "hote/soundcard.hpp"
#include "plateforme/capture.hpp"
#include "plateforme/route_windows.hpp"

namespace plateforme::route_windows {

// WASAPI gives each output's loopback under the output's own name.
hote::Objet enregistreur_sortie(int taux, std::string_view nom) {
  return hote::soundcard::enregistreur(hote::soundcard::micro(nom), taux, 1);
}

std::string verifier_capture() {
  const auto sortie = hote::soundcard::sortie_par_defaut();
  hote::soundcard::micro(sortie.nom);
  return description_capture(sortie.nom, "WASAPI");
}

}  // namespace plateforme::route_windows
