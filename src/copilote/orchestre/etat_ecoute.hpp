#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace copilote {

inline constexpr std::string_view VEILLE_STATUT = "En veille : rien n'est écouté ni envoyé";
inline constexpr std::string_view PAUSE_STATUT = "En pause : rien n'est écouté ni envoyé";
/// Seconds without a sentence after which listening goes off by itself.
inline constexpr int VEILLE_AUTO = 900;
/// Seconds of listening after which the silence of the other party is pointed out.
inline constexpr int ALERTE_SILENCE = 40;

/// Listening on and off, and the times and counts that the sound watcher reads. Times are
/// seconds of the wall clock (`socle::Horloge::date`). Each field is read and written whole.
class EtatEcoute {
 public:
  std::atomic<bool> ecoute_active{false};
  std::atomic<double> debut_ecoute{0.0};
  std::atomic<std::int64_t> mots_au_debut{0};
  std::atomic<std::int64_t> mots_dits{0};
  std::atomic<double> derniere_parole{0.0};
  std::atomic<double> derniere_phrase_lui{0.0};
  std::atomic<bool> alerte_silence{false};
  std::atomic<bool> session_a_renouveler{false};

  /// Serialises the calls of `Divuzeda::activer_ecoute`, and the prompter's status at rest with
  /// them.
  std::mutex activation;
};

}  // namespace copilote
