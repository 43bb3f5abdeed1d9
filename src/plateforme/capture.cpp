/*
 * Sends the device calls on to route, while the warnings and the wording of the description are
 * settled here for both systems.
 */
#include "plateforme/capture.hpp"

#include <fmt/format.h>

#include "plateforme/route.hpp"

namespace plateforme {

std::string nom_sortie() {
  return route::nom_sortie();
}

hote::Objet enregistreur_sortie(int taux, std::string_view nom) {
  return route::enregistreur_sortie(taux, nom);
}

std::string verifier_capture() {
  return route::verifier_capture();
}

std::vector<std::string> alertes() {
  return {};
}

// The Linux and Windows verifier_capture both build their answer with this.
std::string description_capture(std::string_view sortie, std::string_view api) {
  return fmt::format("boucle de « {} » ({})", sortie, api);
}

}  // namespace plateforme
