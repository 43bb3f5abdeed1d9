#pragma once

#include <string>
#include <string_view>

#include "socle/json.hpp"

/// The normal and flat forms by which texts are compared, and the JSON object of an AI answer.
namespace copilote {

/// The words of `texte` in lower case, one space between two: each run of characters that are
/// neither letters, numbers nor "_" becomes a separator. Empty when there is no word.
std::string normaliser(std::string_view texte);

/// `texte` in lower case and decomposed, with only its letters and numbers kept: accents,
/// spaces, punctuation and underscores disappear («L'Étang» gives «letang»).
std::string plat(std::string_view texte);
/// The same, as code points, for comparisons that count them.
std::u32string plat_u32(std::string_view texte);

/// The JSON object that an AI answer holds between its first "{" and its last "}", prose
/// and code fences around it left out. Throws std::runtime_error("réponse de l'IA illisible")
/// when there is no such piece or it is not one JSON value.
socle::Json objet_json(std::string_view texte);

}  // namespace copilote
