/*
 * Binds the output-sound capture of the given route to Python, with the GIL released while a route
 * function runs.
 */
#include <nanobind/stl/vector.h>

#include "plateforme/capture.hpp"
#include "plateforme/module.hpp"

namespace plateforme {

void enregistrer_capture(nb::module_& module, const RouteCapture& route) {
  module.def(
      "nom_sortie", [nom = route.nom_sortie] { return nom(); },
      nb::call_guard<nb::gil_scoped_release>());
  module.def(
      "enregistreur_sortie",
      [enregistreur = route.enregistreur_sortie](int taux, nb::handle nom) {
        // `nb::str` accepts any object by its `str()`, and must run under the GIL.
        const std::string texte = nb::cast<std::string>(nb::str(nom));
        hote::Objet resultat;
        {
          // The inner block ends first, so `vers_python` has the GIL again when it builds the
          // Python object.
          nb::gil_scoped_release sans_gil;
          resultat = enregistreur(taux, texte);
        }
        return hote::vers_python(resultat);
      },
      nb::arg("taux"), nb::arg("nom"));
  module.def(
      "verifier_capture", [verifier = route.verifier_capture] { return verifier(); },
      nb::call_guard<nb::gil_scoped_release>());
  module.def("alertes", &alertes);
}

}  // namespace plateforme
