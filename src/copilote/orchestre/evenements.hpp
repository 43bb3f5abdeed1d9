#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "copilote/echange/echange_ouvert.hpp"
#include "socle/horloge.hpp"
#include "socle/json.hpp"

namespace copilote {

/// What one thread has to show: a short French genre and its value, as the page receives it.
struct Paire {
  std::string genre;
  socle::Json valeur;
  /// The exchange it belongs to; none: whichever is open when the loop takes it.
  std::optional<NumeroEchange> echange{};
  /// For an AI answer's `question`: when its request was sent, the time its journal line bears.
  std::optional<socle::Date> envoi{};
};

/// The one channel from every thread to the event loop: unbounded, first in first out.
/// `mettre` never blocks; any number of threads may put, one thread takes. A pair put within
/// an `AuNomDe` scope belongs to that scope's exchange.
class FileEvenements {
 public:
  void mettre(Paire paire);
  void mettre(std::string genre, socle::Json valeur = nullptr);
  /// The next pair, waiting as long as needed; none once `arret` is requested.
  std::optional<Paire> prendre(std::stop_token arret);
  /// The next pair if one waits, without waiting.
  std::optional<Paire> prendre_sans_attendre();
  std::size_t taille() const;

 private:
  mutable std::mutex verrou_;
  std::condition_variable_any reveil_;
  std::deque<Paire> paires_;
};

}  // namespace copilote
