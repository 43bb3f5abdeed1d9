/*
 * Turns fractional seconds such as 0.3 into clock durations, and dates into zero-padded local
 * times such as 09:05:07.
 */
#include "copilote/direct/lignes.hpp"

#include <fmt/format.h>

#include <chrono>

namespace copilote {

socle::Duree duree(double secondes) {
  return std::chrono::duration_cast<socle::Duree>(std::chrono::duration<double>(secondes));
}

std::string heure_locale(socle::Date quand) {
  const socle::DateLocale d = socle::date_locale(quand);
  return fmt::format("{:02}:{:02}:{:02}", d.heure, d.minute, d.seconde);
}

}  // namespace copilote
