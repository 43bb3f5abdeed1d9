// The document readers.
#include "copilote/module.hpp"

namespace copilote {

void enregistrer_lecture(nb::module_&) {}

}  // namespace copilote
