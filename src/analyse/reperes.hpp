#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace analyse {

/// The landmark of one sentence: its opening words cut to `mots` words, with up to two figures
/// that the cut lost put back in brackets; or, for a sentence written as a small table
/// («Tarif : … ; Engagement : …»), the heading and its values on one line, cut to 16 words.
/// Never throws; time is linear in the length of the phrase.
std::string repere(std::string_view phrase, std::size_t mots = 9);

/// The landmarks of the first `nombre` sentences of `texte` that have at least two words.
std::vector<std::string> reperes(std::string_view texte, std::size_t nombre = 3);

}  // namespace analyse
