#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "socle/motif.hpp"

/// Whether French speech asks something.
namespace copilote {

/// A request that opens as a question: its stored pattern, case-insensitive, matched from the
/// first character.
const socle::Motif& motif_question();
/// A question marker anywhere in a request: its stored pattern, case-insensitive.
const socle::Motif& motif_question_dedans();

/// The sentences of `texte` that end with "?" and have at least three words, trimmed, in order.
std::vector<std::string> questions_du_texte(std::string_view texte);

/// Whether one request, trimmed, is phrased as a real question: it ends with "?", opens as a
/// question, or holds a question marker (inversion, «est-ce que», a tag such as «hein», a
/// question word at the end). Speech often comes without its question mark.
bool vraie_question(std::string_view demande);

}  // namespace copilote
