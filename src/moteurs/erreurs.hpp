#pragma once

#include <string>
#include <string_view>

namespace moteurs {

/// The one short French sentence that the user reads for a failed engine request, from the
/// failure's text and the active engine: a subscription limit, a lost Claude Code login, a rate
/// or quota limit, a refused key, or that the AI does not answer.
std::string message_clair(std::string_view texte);

}  // namespace moteurs
