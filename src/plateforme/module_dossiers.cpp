/*
 * Exposes the data folder as a function asked at each call, and the Claude locations as a value
 * computed once, at registration.
 */
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/vector.h>

#include "plateforme/dossiers.hpp"
#include "plateforme/module.hpp"

namespace plateforme {

void enregistrer_dossiers(nb::module_& module) {
  module.def("dossier_donnees", &dossier_donnees, nb::call_guard<nb::gil_scoped_release>());
  module.attr("EMPLACEMENTS_CLAUDE") = nb::cast(emplacements_claude());
}

}  // namespace plateforme
