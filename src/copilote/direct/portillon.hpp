#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "socle/horloge.hpp"

namespace copilote {

/// The token of one end-of-turn wait; never repeats in a process.
using Jeton = std::uint64_t;
inline constexpr double ATTENTE_TOUR = 1.0;       ///< seconds
inline constexpr double VERIFICATION_TOUR = 0.3;  ///< seconds
inline constexpr double PAUSE_INCERTAINE = 30.0;  ///< seconds
/// How long a question sent to the AI keeps a close one from being sent again, in seconds.
inline constexpr double FENETRE_REPETITION = 180.0;

/// What may go to the AI and when: the sentences not yet sent, the user's side, the questions
/// recently asked, the live question of the block in progress, the end-of-turn wait and the
/// interview-grid questions asked. Any thread; taking a list and emptying it is one step.
/// Times are dates of the wall clock, compared exactly.
class Portillon {
 public:
  void ajouter_non_traite(std::string phrase);
  /// The sentences not yet sent, oldest first, and empties the list.
  std::vector<std::string> prendre_non_traites();
  std::vector<std::string> non_traites() const;
  void ajouter_ma_reponse(std::string phrase);
  std::vector<std::string> prendre_mes_reponses();
  std::vector<std::string> mes_reponses() const;

  /// Records a question or request as sent to the AI at `maintenant`.
  void noter_posee(std::string_view question, socle::Date maintenant);
  /// Forgets what was sent 180 s ago or earlier, then tells whether `question` or a close one
  /// was sent since: one normal form holds the other, or they are more than 0.7 alike.
  bool deja_posee(std::string_view question, socle::Date maintenant);
  /// (when, normal form), oldest first.
  std::vector<std::pair<socle::Date, std::string>> posees() const;

  /// A live question sent from the block `bloc`: it counts as asked and ends the end-of-turn
  /// wait.
  void envoyer_en_direct(std::string question, std::int64_t bloc, socle::Date maintenant);
  /// (block, question) of the last live question.
  std::optional<std::pair<std::int64_t, std::string>> envoi_en_direct() const;
  /// Listening stops: the live question belongs to no utterance any more.
  void oublier_direct();

  /// Starts a wait with a fresh token, which cancels the one in progress.
  Jeton nouveau_tour();
  std::optional<Jeton> tour() const;
  void annuler_tour();
  /// Whether an uncertain request may leave at `maintenant` (PAUSE_INCERTAINE since the
  /// last one); when it may, `maintenant` becomes the time of the last one.
  bool prendre_incertaine(socle::Date maintenant);
  /// The epoch when none was sent in this exchange.
  socle::Date derniere_incertaine() const;

  /// Marks the question at `position` of the grid made of `questions` as asked and gives the
  /// positions asked. A grid other than the one of the earlier marks starts from none.
  std::set<std::size_t> poser_grille(std::size_t position, std::vector<std::string> questions);
  std::set<std::size_t> grille_posees() const;

  /// Empties everything that belongs to one exchange: both lists, the questions asked, the
  /// live question, the end-of-turn wait, the time of the last uncertain request and the
  /// grid questions asked.
  void vider();

 private:
  mutable std::mutex verrou_;
  std::vector<std::string> non_traites_;
  std::vector<std::string> mes_reponses_;
  std::deque<std::pair<socle::Date, std::string>> posees_;               ///< (when, normal form)
  std::optional<std::pair<std::int64_t, std::string>> envoi_en_direct_;  ///< (block, question)
  std::optional<Jeton> tour_;
  Jeton dernier_jeton_ = 0;
  socle::Date derniere_incertaine_{};
  std::set<std::size_t> grille_posees_;
  std::vector<std::string> grille_;  ///< the questions of the grid that the marks belong to
};

}  // namespace copilote
