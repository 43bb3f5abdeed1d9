/*
 * Queues events and groups them into batches for a consumer that waits in `prochain_lot`. One lock
 * guards both the queue and the batch being filled; the latter is a member so that `tout_prendre`
 * can take it and `compter` can count it. A stop request leaves both in place, for `tout_prendre`
 * to collect.
 */
#include "beta/file_evenements.hpp"

#include <utility>

namespace beta {
namespace {

// How long one wait for a first event lasts before it looks again; any length works.
constexpr std::chrono::hours VEILLE{1};

}  // namespace

void FileEvenements::ajouter(Evenement evenement) {
  {
    std::lock_guard garde(verrou_);
    file_.push_back(std::move(evenement));
  }
  signal_.notify_all();
}

std::vector<Evenement> FileEvenements::prochain_lot(std::stop_token arret) {
  std::unique_lock garde(verrou_);
  while (!arret.stop_requested()) {
    while (file_.empty()) {
      socle::Horloge::attendre(signal_, garde, socle::Horloge::maintenant() + VEILLE, arret,
                               [&] { return !file_.empty(); });
      if (arret.stop_requested()) return {};
    }
    lot_.push_back(std::move(file_.front()));
    file_.pop_front();

    // Set once, at the first event: later arrivals do not push the deadline back.
    const auto echeance = socle::Horloge::maintenant() + RASSEMBLEMENT;
    while (!lot_.empty() && lot_.size() < TAILLE_LOT) {
      // Also wakes when a flush has taken the batch away.
      const bool arrive = socle::Horloge::attendre(signal_, garde, echeance, arret,
                                                   [&] { return !file_.empty() || lot_.empty(); });
      if (arret.stop_requested()) return {};
      if (!arrive || lot_.empty()) break;
      // The queue cannot be empty here: the wait succeeded and the batch is not empty, so the
      // other half of the condition held.
      lot_.push_back(std::move(file_.front()));
      file_.pop_front();
    }
    if (!lot_.empty()) return std::exchange(lot_, {});
  }
  return {};
}

std::vector<Evenement> FileEvenements::tout_prendre() {
  std::vector<Evenement> tout;
  {
    std::lock_guard garde(verrou_);
    // The unfinished batch holds the older events, so it goes first to keep the order.
    tout = std::exchange(lot_, {});
    tout.reserve(tout.size() + file_.size());
    for (auto& evenement : file_) tout.push_back(std::move(evenement));
    file_.clear();
  }
  // Wakes a consumer that is filling a batch, so that it sees the batch gone and starts again
  // instead of waiting for its deadline.
  signal_.notify_all();
  return tout;
}

FileEvenements::Compte FileEvenements::compter() const {
  std::lock_guard garde(verrou_);
  return {file_.size(), lot_.size()};
}

}  // namespace beta
