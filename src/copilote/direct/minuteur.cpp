/*
 * Runs delayed actions one at a time on a single thread. programmer files each under its due time
 * in an ordered multimap and wakes tourner, which sleeps until the first entry is due. verrou_
 * guards the map, the thread handle and arrete_, which stays set once arreter has run.
 */
#include "copilote/direct/minuteur.hpp"

namespace copilote {

Minuteur::~Minuteur() {
  arreter();
}

void Minuteur::programmer(socle::Duree delai, std::function<void()> action) {
  {
    std::lock_guard garde(verrou_);
    if (arrete_) return;
    prevus_.emplace(socle::Horloge::maintenant() + delai, std::move(action));
    if (!fil_.en_cours())
      fil_ = socle::Fil("minuteur du direct", [this](std::stop_token arret) { tourner(arret); });
  }
  reveil_.notify_all();
}

void Minuteur::arreter() {
  socle::Fil fil;
  {
    std::lock_guard garde(verrou_);
    arrete_ = true;
    prevus_.clear();
    fil = std::move(fil_);
  }
  // Joined outside the lock, because tourner must take verrou_ again before it can leave.
  fil.arreter();
}

void Minuteur::tourner(std::stop_token arret) {
  std::unique_lock verrou(verrou_);
  while (!arret.stop_requested()) {
    if (prevus_.empty()) {
      reveil_.wait(verrou, arret, [this] { return !prevus_.empty(); });
      continue;
    }
    const socle::Instant echeance = prevus_.begin()->first;
    if (socle::Horloge::maintenant() < echeance) {
      // Woken early by an action due sooner, which the next round takes first.
      socle::Horloge::attendre(reveil_, verrou, echeance, arret, [this, echeance] {
        return prevus_.empty() || prevus_.begin()->first < echeance;
      });
      continue;
    }
    std::function<void()> action = std::move(prevus_.begin()->second);
    prevus_.erase(prevus_.begin());
    // Unlocked while it runs, so that an action can call programmer without deadlocking.
    verrou.unlock();
    action();
    verrou.lock();
  }
}

}  // namespace copilote
