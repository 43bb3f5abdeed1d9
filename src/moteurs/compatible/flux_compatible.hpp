#pragma once

#include <functional>
#include <memory>
#include <string>

#include "moteurs/api/conversation.hpp"
#include "moteurs/config.hpp"
#include "moteurs/flux.hpp"

namespace moteurs {

/// Gives the destination of a request when it starts.
using LectureDestination = std::function<Destination()>;

/// What live requests are sent with: the saved settings, and the key that may go there.
Destination destination_enregistree();

/// One streamed chat request: ("texte", piece) for each piece of the answer as it arrives;
/// ends with the whole text, after reporting the usage that the service sent (none, no
/// record). Nothing is read or sent before the first piece is asked for; the destination is
/// read then. Failures: ErreurMoteur with the French message, the key never in it.
std::unique_ptr<Flux> flux_compatible(LectureDestination destination, Historique messages,
                                      std::string fonction);

}  // namespace moteurs
