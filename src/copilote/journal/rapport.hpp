#pragma once

#include <string>

#include "socle/json.hpp"

namespace copilote {

/// The readable report of a debrief, in Markdown: the debrief record `d` (made by the AI or on
/// the machine) under the date line of the exchange summary `resume` (its "jour_libelle",
/// "debut" and "fin"). Sections come in a fixed order; a meeting ("mode" "reunion") lists its
/// questions plainly and calls its mail a report. Never fails: an item that is not text is
/// written as its JSON text, and a value of the wrong shape counts as empty.
std::string debrief_en_markdown(const socle::Json& d, const socle::Json& resume);

}  // namespace copilote
