#pragma once

#include "socle/motif.hpp"

namespace copilote {

/// A run of text in a laid-out PDF line.
const socle::Motif& motif_segment();
/// Letter-spaced capitals in PDF text («T A V E L U N E»).
const socle::Motif& motif_lettres_espacees();

}  // namespace copilote
