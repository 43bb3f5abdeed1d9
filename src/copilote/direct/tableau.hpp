#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "copilote/rapprocheur/recherche.hpp"
#include "socle/json.hpp"

namespace copilote {

/// A prepared or pack card already shown comes back only with this much more similarity.
inline constexpr double MARGE_REVUE = 0.1;
/// The most cards in one block.
inline constexpr std::size_t CARTES_PAR_BLOC = 4;

/// A card shown in a block of live cards: a matcher's card, or the absent card of a question
/// that nothing answers.
struct CarteDirecte {
  /// For an absent card: `titre` is the request, `reponse` the mode's advice, no score.
  Carte carte;
  bool absente = false;
  bool trame = false;   ///< a pack answer shown as its outline of keywords
  std::string cle;      ///< the genre, "|" and the title
  std::string demande;  ///< the request that it answers

  std::string_view genre() const;
};

/// "fiche", "type" or "documents".
std::string_view nom_du_genre(Genre genre);
/// The key of a card: its genre, "|" and its title.
std::string cle_de_carte(std::string_view genre, std::string_view titre);
/// A genre of GENRES_SANS_DOUBLON: a card recalled rather than shown twice.
bool sans_doublon(std::string_view genre);
/// The matcher's record of the card, then `trame` when set, `cle` and `demande`.
socle::Json en_json(const CarteDirecte& carte);
socle::Json en_json(const std::vector<CarteDirecte>& cartes);

/// The board of live cards: the number of the block in progress, the partial block on the
/// page, and the prepared and pack cards that final blocks have shown. Any thread; each
/// method is one step.
class Tableau {
 public:
  std::int64_t direct_id() const;
  /// Whether a final block of this exchange showed the card `cle`.
  bool vue(const std::string& cle) const;
  /// Whether the card `cle` is to be recalled rather than shown: a final block showed it,
  /// and `score` does not beat its best by MARGE_REVUE.
  bool a_rappeler(const std::string& cle, double score) const;

  /// The cards that the last card choice recalled.
  void rappels(std::set<std::string> cles);
  std::set<std::string> rappels() const;
  std::optional<std::int64_t> rappel_replique() const;

  /// How many times the board was emptied for a new exchange.
  std::uint64_t vidages() const;
  /// Ends the card choice of a block begun after `vidages` resets: none when a new exchange
  /// began since, and the cards are to be chosen again. Else, for a final block, its recalled
  /// keys in code-point order; when there are some, the block's number becomes
  /// `rappel_replique`.
  std::optional<std::vector<std::string>> rappeler(bool final, std::uint64_t vidages);

  /// Puts a block on the board: the number under which to send it, or none when nothing is
  /// to be sent (a partial block without cards or like the last one; a final block without
  /// cards and no partial one on the page). A final block records its prepared and pack
  /// cards as seen, ends the utterance and moves the number on.
  std::optional<std::int64_t> poser(const std::vector<CarteDirecte>& cartes, bool final);

  std::vector<std::string> direct_signature() const;
  std::map<std::string, std::int64_t> fiches_vues() const;
  std::map<std::string, double> scores_vus() const;

  /// A new exchange: what was seen and recalled is forgotten, and so is the partial block on
  /// the page. Block numbers go on growing.
  void vider();
  /// Listening stops: the partial block on the page belongs to no utterance any more.
  void oublier_signature();

 private:
  mutable std::mutex verrou_;
  std::int64_t direct_id_ = 0;
  std::vector<std::string> direct_signature_;
  std::map<std::string, std::int64_t> fiches_vues_;
  std::map<std::string, double> scores_vus_;
  std::set<std::string> rappels_;
  std::optional<std::int64_t> rappel_replique_;
  std::uint64_t vidages_ = 0;
};

}  // namespace copilote
