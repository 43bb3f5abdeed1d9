#pragma once

#include <string>
#include <string_view>

namespace analyse {

// Words here are the maximal runs of a to z and à to ÿ in the lower-cased text: a hyphen, an
// apostrophe, a digit or a letter such as œ ends a word.

/// `texte` unchanged, one space, then the synonyms of each of its words that has some, in the
/// order of the words and with repeats, so that word matching finds texts worded otherwise.
std::string elargir(std::string_view texte);

/// Whether a request with no prepared answer deserves a card saying so: it holds a word of
/// five letters or more that is neither a question word nor small talk.
bool merite_absence(std::string_view demande);

/// Whether the text asks the speaker to present themselves or their career.
bool sur_le_parcours(std::string_view texte);

}  // namespace analyse
