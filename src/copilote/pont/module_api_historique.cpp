// Past exchanges and questions on them on the Python class `Api`.
#include <nanobind/stl/optional.h>
#include <nanobind/stl/vector.h>

#include "copilote/orchestre/module_divuzeda.hpp"
#include "copilote/pont/module_api.hpp"

namespace copilote {

void lier_api_historique(ClasseApi& classe) {
  // For the methods bound directly. Their results are converted by nanobind once the lock is back,
  // which for standard containers depends on the `nanobind/stl` headers included above.
  const auto sans = nb::call_guard<nb::gil_scoped_release>();

  classe
      .def("historique",
           [](const Api& a) { return hote::vers_python(sans_gil([&] { return a.historique(); })); })
      .def(
          "echange",
          [](const Api& a, const std::string& identifiant) {
            return hote::vers_python(sans_gil([&] { return a.echange(identifiant); }));
          },
          nb::arg("identifiant"))
      .def("supprimer_echange", &Api::supprimer_echange, nb::arg("identifiant"), sans)
      .def("tout_effacer", &Api::tout_effacer, sans)
      .def("ouvrir_historique", &Api::ouvrir_historique, sans)
      .def(
          "demander_historique",
          [](const Api& a, const std::optional<std::string>& question) {
            // A question left out or given as None arrives as an empty optional, whereas an empty
            // text arrives as a string of length 0. `Api::demander_historique` can thus tell the
            // two apart.
            return hote::vers_python(sans_gil([&] { return a.demander_historique(question); }));
          },
          nb::arg("question").none() = nb::none())
      .def("mots_cles", &Api::mots_cles, nb::arg("texte").none() = nb::none(), sans);
}

}  // namespace copilote
