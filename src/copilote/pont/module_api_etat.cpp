// The page state, settings, microphones and mode on the Python class `Api`.
#include "copilote/orchestre/module_divuzeda.hpp"
#include "copilote/pont/module_api.hpp"

namespace copilote {

// `_enregistrer` is the one name here outside `PUBLIQUES`, so it gets no catch-all form.
void lier_api_etat(ClasseApi& classe) {
  const auto sans = nb::call_guard<nb::gil_scoped_release>();
  classe
      .def("etat",
           [](const Api& a) { return hote::vers_python(sans_gil([&] { return a.etat(); })); })
      .def(
          "reglage",
          [](Api& a, const std::string& cle, nb::handle valeur) {
            // Read under the interpreter lock, then moved into `Api::reglage`, so it cannot be
            // const. A null result means that the setting was saved; a refusal or a failed save
            // comes back as an object with `erreur`.
            socle::Json json = hote::depuis_python(valeur);
            return hote::vers_python(sans_gil([&] { return a.reglage(cle, std::move(json)); }));
          },
          nb::arg("cle"), nb::arg("valeur").none())
      .def("micros",
           [](const Api& a) { return hote::vers_python(sans_gil([&] { return a.micros(); })); })
      .def(
          "changer_mode",
          [](Api& a, const std::string& mode) {
            // The page receives the whole state in every case: an unknown mode or the current one
            // changes nothing, and a failed save adds `erreur` to that state.
            return hote::vers_python(sans_gil([&] { return a.changer_mode(mode); }));
          },
          nb::arg("mode"))
      .def("reactiver_appels",
           [](Api& a) { return hote::vers_python(sans_gil([&] { return a.reactiver_appels(); })); })
      .def("accueil_fait", &Api::accueil_fait, sans)
      .def("_enregistrer", &Api::enregistrer, sans);
}

}  // namespace copilote
