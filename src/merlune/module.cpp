// The module `merlune`: the local voice.
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/function.h>

#include "hote/face.hpp"
#include "merlune/voix.hpp"

NB_MODULE(merlune, module) {
  hote::preparer_module(module);
  module.def(
      "charger",
      [](const std::filesystem::path& dossier, nb::object sur_statut) {
        merlune::Statut statut;
        if (!sur_statut.is_none()) {
          hote::Objet rappel = hote::depuis_python_objet(sur_statut);
          statut = [rappel](const std::string& texte) {
            nb::gil_scoped_acquire gil;
            nb::handle(rappel.pointeur())(texte);
          };
        }
        nb::gil_scoped_release sans_gil;
        merlune::charger(dossier, std::move(statut));
      },
      nb::arg("dossier"), nb::arg("sur_statut").none());
  module.def("pret", &merlune::pret, nb::call_guard<nb::gil_scoped_release>());
  module.def("arreter", &merlune::arreter, nb::call_guard<nb::gil_scoped_release>());
  hote::a_la_sortie(module, [] { merlune::arreter(); });
}
