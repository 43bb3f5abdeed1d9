#pragma once

#include "socle/json.hpp"

namespace copilote {

/// The user's notes, each with the additions of the AI proposal that restates it closely
/// enough: a list of {"note", "ajouts"}, one per note, in order. `notes` is the list of the
/// journal's notes; `proposees` the AI's list of {"note", "ajouts"}. Notes take, in their order,
/// the remaining proposal most like them (the first one on a tie) when its flat form has a
/// similarity of at least 0.75 with theirs; each proposal serves once. The additions are the
/// first three non-blank ones, stripped. Whatever the AI sent, a value of the wrong shape
/// counts as empty.
socle::Json notes_enrichies(const socle::Json& notes, const socle::Json& proposees);

}  // namespace copilote
