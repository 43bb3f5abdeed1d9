#pragma once

// The registration functions of the face of `beta`, one per subject.
#include "hote/face.hpp"

namespace beta {

/// Usage events and feedback, their exit hook and their test hooks.
void enregistrer_usage(nb::module_& module);

}  // namespace beta
