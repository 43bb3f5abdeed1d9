#pragma once

#include <string_view>
#include <vector>

namespace analyse {

/// The figures of a text, in order: a number and its unit («30 euros», «3, 5 jours»,
/// «40 000 €»), as views into `texte`. A number glued to a letter, a hyphen or a dash, or
/// continuing another number («x3 mois», «-5 degrés», «10 000-15 000 €»), is no figure.
/// Time is linear in the length of the text, whatever the text.
std::vector<std::string_view> chiffres(std::string_view texte);

}  // namespace analyse
