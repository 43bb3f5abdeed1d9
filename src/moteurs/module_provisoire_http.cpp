// Placeholder until the HTTP engines' face exists.
#include "moteurs/module.hpp"

namespace moteurs {

void enregistrer_http(nb::module_&) {}

}  // namespace moteurs
