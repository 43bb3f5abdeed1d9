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

/// The one clock of the process. Tests may replace it by a simulated clock that only moves
/// when they advance it; every wait of the project goes through here so that it follows.
class Horloge {
 public:
  static Instant maintenant();
  static Date date();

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
