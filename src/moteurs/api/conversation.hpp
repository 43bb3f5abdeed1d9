#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "moteurs/flux.hpp"

// The conversation that the HTTP sessions keep in memory and send whole with each message.
namespace moteurs {

/// One message of a conversation: role "user", "assistant" or "system", and its text.
struct MessageChat {
  std::string role;
  std::string contenu;
};
using Historique = std::vector<MessageChat>;

/// Beyond this many messages a history keeps only its newest half.
inline constexpr std::size_t HISTORIQUE_MAX = 40;
void raccourcir(Historique& historique);

/// The request of one turn, made from the whole history, the new user message last.
using RequeteTour = std::function<std::unique_ptr<Flux>(const Historique& historique)>;

/// One turn of a session: nothing happens before the first piece is asked for; then the user
/// message is added, the request made and its pieces passed on. A complete answer is added
/// stripped ("RIEN" when blank) and the history cut; a failed turn leaves its user message
/// without an answer, and a turn cut by `interrompre` or dropped before its end takes it back.
/// Ends with no value. One thread at a time sends in a history.
std::unique_ptr<Flux> tour(std::shared_ptr<Historique> historique, std::string message,
                           RequeteTour requete);

}  // namespace moteurs
