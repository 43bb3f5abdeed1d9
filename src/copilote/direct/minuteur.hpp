#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "socle/fil.hpp"
#include "socle/horloge.hpp"

namespace copilote {

/// One thread that runs short actions once their delay has passed on the project's clock; the
/// thread starts with the first action. Any thread.
class Minuteur {
 public:
  Minuteur() = default;
  ~Minuteur();
  Minuteur(const Minuteur&) = delete;
  Minuteur& operator=(const Minuteur&) = delete;

  /// Runs `action` on the timer's thread after `delai`; nothing once the timer is stopped.
  void programmer(socle::Duree delai, std::function<void()> action);
  /// Stops and joins the thread and drops what is pending, for good. Safe to call twice.
  void arreter();

 private:
  void tourner(std::stop_token arret);

  std::mutex verrou_;
  std::condition_variable_any reveil_;
  std::multimap<socle::Instant, std::function<void()>> prevus_;
  bool arrete_ = false;
  socle::Fil fil_;
};

}  // namespace copilote
