/*
 * Fills the `_windows` submodule by handing the Windows functions to the same registrations that
 * serve the main module, so both offer the same Python names for capture and desktop.
 */
#include "plateforme/module.hpp"
#include "plateforme/route_windows.hpp"

namespace plateforme {

void enregistrer_route_windows(nb::module_& module) {
  nb::module_ windows = module.def_submodule("_windows", "La route Windows, sur tout système.");
  // The initialisers are positional: their order must follow the fields of `RouteCapture`, and
  // below those of `RouteBureau`.
  enregistrer_capture(windows, {route_windows::nom_sortie, route_windows::enregistreur_sortie,
                                route_windows::verifier_capture});
  enregistrer_bureau(windows, {route_windows::ouvrir, route_windows::une_seule_instance,
                               route_windows::identite_appli, route_windows::largeur_ecran,
                               route_windows::zone_de_travail, route_windows::arrondir_fenetre,
                               route_windows::poser_icone, route_windows::fenetre_principale,
                               route_windows::fenetre_minimisee});
}

}  // namespace plateforme
