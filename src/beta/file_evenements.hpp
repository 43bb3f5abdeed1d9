#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stop_token>
#include <vector>

#include "beta/evenement.hpp"

namespace beta {

/// The events waiting to be posted, and the batch that the sender is gathering from them.
/// Any number of threads may add; each event is taken exactly once.
class FileEvenements {
 public:
  static constexpr std::size_t TAILLE_LOT = 100;
  static constexpr std::chrono::seconds RASSEMBLEMENT{5};

  /// Never waits for longer than a lock held for a few moves.
  void ajouter(Evenement evenement);

  /// The sender's next batch: waits for a first event, then gathers until the batch holds
  /// TAILLE_LOT events or RASSEMBLEMENT has passed since the first, taking at that moment the
  /// events already queued. Empty once `arret` is requested; what was gathered then stays for
  /// `tout_prendre`.
  std::vector<Evenement> prochain_lot(std::stop_token arret);

  /// Everything not yet handed to the sender, oldest first: the batch being gathered, then the
  /// queue.
  std::vector<Evenement> tout_prendre();

  struct Compte {
    std::size_t en_file = 0;
    std::size_t en_lot = 0;
  };
  Compte compter() const;

 private:
  mutable std::mutex verrou_;
  std::condition_variable_any signal_;
  std::deque<Evenement> file_;
  std::vector<Evenement> lot_;
};

}  // namespace beta
