// Typed questions, notes, recipes and the contact brief on the Python class `Api`.
#include <nanobind/stl/optional.h>

#include "copilote/orchestre/module_divuzeda.hpp"
#include "copilote/pont/module_api.hpp"

namespace copilote {

void lier_api_saisie(ClasseApi& classe) {
  const auto sans = nb::call_guard<nb::gil_scoped_release>();

  classe.def("repondre", &Api::repondre, sans)
      .def("demander", &Api::demander, nb::arg("texte"), sans)
      .def("recette", &Api::recette, nb::arg("texte"), sans)
      .def("brief",
           [](const Api& a) { return hote::vers_python(sans_gil([&] { return a.brief(); })); });
}

}  // namespace copilote
