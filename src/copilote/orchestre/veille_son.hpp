#pragma once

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

}  // namespace copilote
