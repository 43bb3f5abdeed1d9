#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "socle/json.hpp"

/// What the matcher indexes: the user's prepared answers, the passages and sentences of their
/// documents, the answer packs of a mode and the interview grid.
namespace copilote {

/// Told of a file that cannot be read, which is then skipped. Without one, the error is thrown.
using SiIllisible = std::function<void(const std::filesystem::path&, std::exception_ptr)>;

/// A prepared answer: one card, or one line of a split card.
struct Entree {
  std::string question;
  std::string reponse;
  std::optional<std::vector<std::string>> mots_cles;  ///< only a card with a keywords line
  std::optional<std::vector<std::string>> variantes;  ///< added by the AI-written variants
  std::optional<std::string> pack;                    ///< the pack's title, for a pack answer
  std::optional<double> score;                        ///< rounded to 2 decimals once matched
  /// Members that an entry brought from elsewhere and that nothing here reads, in their order
  /// (an object, or null when there are none): they go back out with the entry.
  socle::Json autres;
};

/// The prepared answers of the card files of a folder (its ".md" entries, not its
/// sub-folders), or of one ".md" file, in file then card order. Files are read leniently
/// (bad bytes become U+FFFD) and a byte-order mark hides nothing. A file that cannot be read
/// goes to `si_illisible`; without it the first such error is thrown and nothing is returned.
std::vector<Entree> reponses_preparees(const std::filesystem::path& dossier,
                                       const SiIllisible& si_illisible = {});

/// A learned answer as a card block, title line first, every line ended by "\n": it reads back
/// as one card of the question cleaned of its guillemets and white-space runs, answering the
/// non-blank lines of `reponse`, whatever their form (a "#" line, «…» or rubric lines, a
/// keywords line, a placeholder).
std::string fiche_apprise(std::string_view question, std::string_view reponse);

/// The size, in characters, that a passage does not outgrow unless one piece alone is longer;
/// also the length above which a line is cut into sentences.
inline constexpr std::size_t TAILLE_PASSAGE = 450;

/// A piece of a document, cut to be matched.
struct Passage {
  std::string document;  ///< the document's display name
  std::string titre;     ///< its heading, may be empty
  std::string texte;
  std::string cle;  ///< the passage's matching text: "titre. texte", or the text alone
};

/// The passages of a folder's documents, or of one document, files in path order, read
/// through the knowledge store. A document that cannot be read is left out and its new
/// failure goes to `si_illisible`, by default to the error stream; a folder that cannot be listed
/// throws socle::ErreurFichier. Card and grid sections give no passage.
std::vector<Passage> passages_des_documents(const std::filesystem::path& dossier,
                                            const SiIllisible& si_illisible = {});

/// The sentences of a text, in order: short lines and fragments are glued to what follows,
/// so that each has at least 8 words, the last one at least 4.
std::vector<std::string> phrases_du_texte(std::string_view texte);

/// The answer-pack files of a mode, from the resources' "packs" folder, sorted by name
/// without case; none for a mode without packs or without that folder.
std::vector<std::filesystem::path> packs_du_mode(std::string_view mode);
/// The same, from the given packs folder.
std::vector<std::filesystem::path> packs_du_mode(std::string_view mode,
                                                 const std::filesystem::path& dossier_packs);

/// A question of the interview grid, with what its fields say.
struct QuestionGrille {
  std::string question;
  std::string document;
  std::optional<std::string> cherche, bon, alerte, relance;
  /// The keys of the fields in the order their lines first appeared in the grid.
  std::vector<std::string_view> ordre;
};

/// The grid questions of a folder's Markdown files, files in name order and questions in line
/// order; none when it is no folder. Files are read as reponses_preparees reads them.
std::vector<QuestionGrille> grille_des_documents(const std::filesystem::path& dossier,
                                                 const SiIllisible& si_illisible = {});

/// The intent keys whose pattern is found in the text, in the order of intentions().
std::vector<std::string> intentions_de(std::string_view texte);

}  // namespace copilote
