// Knowledge folders, the knowledge text, the AI instructions of a mode and the viewer.
#include "copilote/module.hpp"

namespace copilote {

void enregistrer_documents(nb::module_&) {}

}  // namespace copilote
