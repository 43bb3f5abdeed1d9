#pragma once

#include <optional>

#include "socle/json.hpp"

namespace copilote {

/// What the capture of the other party's sound last told: the level of its last block (root
/// mean square), when that block came (seconds since the epoch) and whether an utterance runs.
struct SonCapte {
  double niveau = 0.0;
  double dernier_son = 0.0;
  bool en_voix = false;
};

/// The page's level meter: {"etat": "voix", "son" or "silence", "niveau": 0 to 1 with two
/// decimals, or the integer 0 when no block came in the last half second}.
socle::Json mesure_du_son(const SonCapte& son, double maintenant);

/// A value for the page that the watcher looks at on every pass (the level meter, which side's
/// capture is lost), told when it changes and again every second, so that a page that missed
/// one still learns it, and an unchanged one costs nothing in between. For the watcher's thread.
class Avis {
 public:
  /// The value to send now, or none.
  std::optional<socle::Json> a_dire(socle::Json valeur, double maintenant);

 private:
  std::optional<socle::Json> dit_;
  double quand_ = 0.0;
};

}  // namespace copilote
