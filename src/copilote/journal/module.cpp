// Exchange journals read back, summarised and debriefed.
#include "copilote/module.hpp"

namespace copilote {

void enregistrer_journal(nb::module_&) {}

}  // namespace copilote
