#pragma once

#include <memory>
#include <string>

#include "moteurs/flux.hpp"

namespace moteurs {

/// What every session is built from.
struct ParametresSession {
  std::string modele;  ///< "haiku" or "sonnet"
  std::string effort;  ///< "low", "medium"…
  std::string consignes;
  std::string fonction = "direct";  ///< the caller's label in usage records
};

/// One request outside a conversation.
struct Demande {
  std::string consigne;
  std::string entree;
  std::string modele = "sonnet";
  bool web = false;
  std::string effort = "medium";
  std::string fonction = "autre";
};

// Each engine's constructors. A failure to start (no key, no tool) throws ErreurMoteur.
std::unique_ptr<Session> ouvrir_session_claude_code(const ParametresSession& parametres);
std::unique_ptr<Flux> demander_a_claude_code(const Demande& demande);
std::unique_ptr<Session> ouvrir_session_api(const ParametresSession& parametres);
std::unique_ptr<Flux> demander_a_l_api(const Demande& demande);
std::unique_ptr<Session> ouvrir_session_compatible(const ParametresSession& parametres);
std::unique_ptr<Flux> demander_au_compatible(const Demande& demande);

}  // namespace moteurs
