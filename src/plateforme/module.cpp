// The face of `plateforme`: the system's services behind plain functions and constants.
#include "plateforme/module.hpp"

#include "hote/soundcard.hpp"
#include "plateforme/capture.hpp"

NB_MODULE(plateforme, module) {
  hote::preparer_module(module);
  plateforme::enregistrer_drapeaux(module);
  // No fallback: without its sound library this module, and the application, do not load.
  try {
    hote::soundcard::charger();
  } catch (const hote::ErreurPython& e) {
    PyErr_SetRaisedException(Py_NewRef(e.exception().pointeur()));
    throw nb::python_error();
  }
  plateforme::enregistrer_dossiers(module);
  plateforme::enregistrer_capture(module, {plateforme::nom_sortie, plateforme::enregistreur_sortie,
                                           plateforme::verifier_capture});
  plateforme::enregistrer_bureau(
      module,
      {plateforme::ouvrir, plateforme::une_seule_instance, plateforme::identite_appli,
       plateforme::largeur_ecran, plateforme::zone_de_travail, plateforme::arrondir_fenetre,
       plateforme::poser_icone, plateforme::fenetre_principale, plateforme::fenetre_minimisee});
  plateforme::enregistrer_route_windows(module);
}
