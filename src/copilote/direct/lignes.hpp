#pragma once

// The live road's readings of the clock.
#include <string>

#include "socle/horloge.hpp"

namespace copilote {

/// `secondes` as a duration of the project's clock.
socle::Duree duree(double secondes);
/// The local time of day as "HH:MM:SS".
std::string heure_locale();

}  // namespace copilote
