#include <fmt/format.h>

#include <stdexcept>

#include "hote/soundcard.hpp"
#include "plateforme/capture.hpp"
#include "plateforme/route_linux.hpp"

namespace plateforme::route_linux {

namespace {

// PulseAudio names an output's loopback after the output's id; the output's own id or name
// is no capture device.
hote::Objet boucle_de(const hote::soundcard::Sortie& sortie) {
  return hote::soundcard::micro(sortie.id + ".monitor");
}

}  // namespace

std::string nom_sortie() {
  return hote::soundcard::sortie_par_defaut().nom;
}

hote::Objet enregistreur_sortie(int taux, std::string_view nom) {
  for (const auto& sortie : hote::soundcard::sorties())
    if (sortie.nom == nom) return hote::soundcard::enregistreur(boucle_de(sortie), taux, 1);
  throw std::out_of_range(fmt::format("Aucune sortie son ne s'appelle « {} ».", nom));
}

std::string verifier_capture() {
  const auto sortie = hote::soundcard::sortie_par_defaut();
  boucle_de(sortie);
  return description_capture(sortie.nom, "PulseAudio");
}

}  // namespace plateforme::route_linux
