#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "copilote/rapprocheur/index.hpp"

/// The queries over a built index. Each takes the unit vector `v` of its text, embedded once
/// by the caller, and changes nothing: any number of threads may ask at once.
namespace copilote {

/// The best prepared answer for `v`: one that shares an intent of `texte` from 0.4 on, else
/// the best by a sufficient lead; a copy with its rounded score, or nothing.
std::optional<Entree> meilleure(const std::vector<Entree>& entrees,
                                const std::vector<std::vector<std::string>>& intentions,
                                const Matrice& vecteurs,
                                const std::vector<std::size_t>& proprietaires,
                                std::span<const float> v, std::string_view texte);

struct PassageNote {
  std::string document;
  std::string titre;
  std::string texte;
  double score = 0;
};
/// The one passage that answers `texte`, or nothing.
std::optional<PassageNote> passage(const Index& index, std::span<const float> v,
                                   std::string_view texte);
/// The `nombre` passages most related to `texte`, in document order, without a threshold.
std::vector<Passage> extraits(const Index& index, std::span<const float> v, std::string_view texte,
                              std::size_t nombre);

struct PhraseNotee {
  PhraseDocument phrase;
  double score = 0;
  std::optional<int> communs;  ///< distinctive words shared with the widened request
};
/// The document sentences that answer `texte`, in document order.
std::vector<PhraseNotee> phrases(const Index& index, std::span<const float> v,
                                 std::string_view texte, std::size_t nombre, bool strict);

/// The pack answer for `demande`, with its rounded score, or nothing.
std::optional<Entree> type(const Index& index, std::span<const float> v, std::string_view demande);

enum class Genre { fiche, type, documents };
/// An answer card: a prepared answer, a pack answer or sentences of the documents.
struct Carte {
  Genre genre = Genre::fiche;
  std::string titre;
  std::string reponse;
  std::vector<std::string> mots_cles;
  double score = 0;
  std::optional<std::string> pack;                ///< pack answers
  std::optional<std::vector<std::string>> faits;  ///< pack answers with supporting sentences
  std::optional<std::string> source;              ///< documents, supported pack answers
};
std::optional<Carte> repondre(const Index& index, std::span<const float> v,
                              std::string_view demande, bool est_demande);

/// The grid question that `texte` asks; the caller has checked that it has 3 words or more.
std::optional<std::size_t> question_de_grille(const Index& index, std::span<const float> v,
                                              std::string_view texte);

}  // namespace copilote
