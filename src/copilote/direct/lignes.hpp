#pragma once

// The live road's readings of the clock.
#include <string>

#include "socle/horloge.hpp"

namespace copilote {

/// `secondes` as a duration of the project's clock.
socle::Duree duree(double secondes);
/// The local time of day of `quand` as "HH:MM:SS".
std::string heure_locale(socle::Date quand = socle::Horloge::date());

}  // namespace copilote
