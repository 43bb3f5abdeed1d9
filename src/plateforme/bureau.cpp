/*
 * Passes each desktop call to its namesake in route, the implementation for the system built for.
 * Nothing is stored or caught here, so results and exceptions arrive unchanged.
 */
#include "plateforme/bureau.hpp"

#include "plateforme/route.hpp"

namespace plateforme {

void ouvrir(std::string_view cible) {
  route::ouvrir(cible);
}
bool une_seule_instance() {
  return route::une_seule_instance();
}
void identite_appli() {
  route::identite_appli();
}
int largeur_ecran() {
  return route::largeur_ecran();
}
ZoneDeTravail zone_de_travail() {
  return route::zone_de_travail();
}
void arrondir_fenetre(const hote::Objet& fenetre) {
  route::arrondir_fenetre(fenetre);
}
void poser_icone(const hote::Objet& fenetre, const std::filesystem::path& icone) {
  route::poser_icone(fenetre, icone);
}
std::optional<FenetreSysteme> fenetre_principale(const hote::Objet& fenetre) {
  return route::fenetre_principale(fenetre);
}
// Expects a value from fenetre_principale: Windows reads only poignee, Linux only natif.
bool fenetre_minimisee(const FenetreSysteme& fenetre) {
  return route::fenetre_minimisee(fenetre);
}

}  // namespace plateforme
