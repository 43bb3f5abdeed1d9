#include "copilote/module.hpp"

namespace copilote {

void enregistrer_reglages(nb::module_&) {}

}  // namespace copilote
