#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace socle {

using Instant = std::chrono::steady_clock::time_point;
using Duree = std::chrono::steady_clock::duration;
using Date = std::chrono::system_clock::time_point;

/// A date as the wall clock of the system's time zone shows it.
struct DateLocale {
  int annee = 1970;
  int mois = 1;  ///< 1 to 12
  int jour = 1;
  int heure = 0;
  int minute = 0;
  int seconde = 0;
  int jour_de_semaine = 0;  ///< Monday 0 to Sunday 6
};

/// `quand` in local time. Safe from any thread.
DateLocale date_locale(Date quand);

/// The one clock of the process. Tests may replace it by a simulated clock that only moves
/// when they advance it; every wait of the project goes through here so that it follows.
class Horloge {
 public:
  static Instant maintenant();
  static Date date();
  /// The wall clock in seconds since the epoch, as the interpreter's `time.time()` reads it.
  static double secondes();
  /// `quand` in seconds since the epoch.
  static double secondes(Date quand);

  /// Sleeps for `duree`; returns false when `arret` was requested first.
  static bool dormir(Duree duree, std::stop_token arret = {});
  /// Waits on `cv` until `condition` holds, `echeance` passes or `arret` is requested.
  /// Returns the condition's last value.
  static bool attendre(std::condition_variable_any& cv, std::unique_lock<std::mutex>& verrou,
                       Instant echeance, std::stop_token arret,
                       const std::function<bool()>& condition);

  /// Tests: from now on the clock stands still at its current reading until advanced.
  static void simuler();
  static void avancer(Duree duree);
  static void reelle();
};

}  // namespace socle
