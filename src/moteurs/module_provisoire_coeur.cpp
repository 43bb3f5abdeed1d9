// Placeholders until the engine configuration, usage and generation faces exist.
#include "moteurs/module.hpp"

namespace moteurs {

void enregistrer_config(nb::module_&) {}
void enregistrer_usage(nb::module_&) {}
void enregistrer_generation(nb::module_&) {}

}  // namespace moteurs
