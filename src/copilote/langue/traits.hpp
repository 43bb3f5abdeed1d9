#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "copilote/langue/liste_de_mots.hpp"
#include "socle/motif.hpp"

/// Word features: short keys that two texts share when they speak of the same thing.
namespace copilote {

using Traits = std::set<std::string>;

/// French stop words in normal form (lower case, accents kept), left out of word features.
const ListeDeMots& mots_vides();
/// Acronyms and letter-and-digit codes, whole words (CRM, ISO9001, B2B, Q3).
const socle::Motif& motif_code();
/// French number words and their digits, in their order.
const std::vector<std::pair<std::string_view, std::string_view>>& chiffres();
/// A number and the noun after it («12 salariés», «trois semaines»), or a noun, a colon and
/// digits («budget : 5000»); for lower-case text.
const socle::Motif& motif_quantite();

/// The first six characters of the normal-form words of nine characters or more.
Traits mots_longs(std::string_view texte);
/// The codes of `texte` as written, lower-cased.
Traits codes(std::string_view texte);
/// "number#noun" keys: the number without leading zeros, the noun's flat form cut to six.
Traits quantites(std::string_view texte);
/// The normal-form words of four characters or more that are not stop words, the numbers of
/// two digits or more (leading zeros dropped), the codes and the quantities.
Traits mots_entiers(std::string_view texte);
/// The first six characters of the normal-form words of three characters or more that are not
/// stop words, and the codes.
Traits mots_distinctifs(std::string_view texte);

}  // namespace copilote
