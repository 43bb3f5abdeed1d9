#pragma once

#include <string>
#include <string_view>

#include "socle/motif.hpp"

/// Courtesy and acknowledgement lines, heard or written by the AI.
namespace copilote {

/// A courtesy or acknowledgement formula that opens a line: its stored pattern,
/// case-insensitive, matched from the first character. It never matches the empty text.
const socle::Motif& motif_politesse();
/// Something said beyond courtesy, anywhere in a line: its stored pattern, compiled with no
/// flag.
const socle::Motif& motif_fait();

/// `texte` without its leading run of white space, bullets, middle dots, hyphens, en dashes
/// and asterisks.
std::string_view sans_puces(std::string_view texte);

/// A line of at most 12 words, once its leading marks are gone, that opens with a formula.
bool simple_politesse(std::string_view texte);
/// A `simple_politesse` line that says nothing more.
bool reponse_de_politesse(std::string_view texte);
/// `texte` without its lines that are mere courtesy replies. A text of one non-blank line at
/// most is judged whole and comes back unchanged or empty; otherwise the other non-blank lines
/// come back as they stand, joined by line feeds.
std::string sans_politesses(std::string_view texte);

}  // namespace copilote
