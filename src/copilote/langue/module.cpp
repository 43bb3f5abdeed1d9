#include "copilote/module.hpp"

namespace copilote {

void enregistrer_langue(nb::module_&) {}

}  // namespace copilote
