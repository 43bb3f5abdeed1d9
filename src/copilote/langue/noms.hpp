#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "copilote/langue/liste_de_mots.hpp"

namespace copilote {

/// French function words (articles, prepositions, pronouns, conjunctions, common forms of the
/// auxiliaries), lower case. Never merged with a neighbour into a two-word name.
const ListeDeMots& mots_outils();

/// `texte` with what sounds like an expected name written the way the user writes it.
///
/// One word, or two words with only white space between them and no function word, are
/// compared by their flat forms: loosely with the names of `noms` (a similarity of 0.86 for a
/// name of five letters or fewer, 0.8 beyond, lengths within a third of the name's), exactly
/// with the terms of `stricts`. A name of three words or more is first sought whole, exactly.
/// Two words are taken together only when the second alone would not match as well, and an
/// elided «d'», «l'» or «qu'» stays in place unless the name begins with one or the whole word
/// matches it better («l'Avoine» for «Lavoine»). Punctuation around a name is kept. Keeps no
/// state: safe from any thread.
std::string corriger_noms(std::string_view texte, const std::vector<std::string>& noms,
                          const std::vector<std::string>& stricts = {});

}  // namespace copilote
