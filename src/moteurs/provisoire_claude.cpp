// Placeholders until the Claude Code engine exists.
#include "moteurs/fabrique.hpp"

namespace moteurs {

std::unique_ptr<Session> ouvrir_session_claude_code(const ParametresSession&) {
  throw ErreurMoteur("pas encore");
}
std::unique_ptr<Flux> demander_a_claude_code(const Demande&) {
  throw ErreurMoteur("pas encore");
}

}  // namespace moteurs
