/*
 * Copies the build's platform constants into module attributes.
 */
#include "plateforme/drapeaux.hpp"
#include "plateforme/module.hpp"

namespace plateforme {

void enregistrer_drapeaux(nb::module_& module) {
  module.attr("MAC") = nb::bool_(MAC);
  module.attr("WINDOWS") = nb::bool_(WINDOWS);
  // The size is passed because a string_view need not end with a zero.
  module.attr("SYSTEME") = nb::str(SYSTEME.data(), SYSTEME.size());
  module.attr("API_MICRO") = nb::str(API_MICRO.data(), API_MICRO.size());
  module.attr("SANS_FENETRE") = nb::int_(SANS_FENETRE);
}

}  // namespace plateforme
