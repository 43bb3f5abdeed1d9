// Placeholder until the Claude Code face exists.
#include "moteurs/module.hpp"

namespace moteurs {

void enregistrer_claude(nb::module_&) {}

}  // namespace moteurs
