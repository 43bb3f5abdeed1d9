// Placeholders until the HTTP engines exist.
#include "moteurs/fabrique.hpp"

namespace moteurs {

// Like its three neighbours, throws instead of returning a null pointer, so a caller has no null
// session to test for, only an ErreurMoteur to catch.
std::unique_ptr<Session> ouvrir_session_api(const ParametresSession&) {
  throw ErreurMoteur("pas encore");
}
std::unique_ptr<Flux> demander_a_l_api(const Demande&) {
  throw ErreurMoteur("pas encore");
}
std::unique_ptr<Session> ouvrir_session_compatible(const ParametresSession&) {
  throw ErreurMoteur("pas encore");
}
std::unique_ptr<Flux> demander_au_compatible(const Demande&) {
  throw ErreurMoteur("pas encore");
}

}  // namespace moteurs
