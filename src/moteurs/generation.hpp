#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "moteurs/config.hpp"
#include "moteurs/fabrique.hpp"
#include "moteurs/flux.hpp"

namespace moteurs {

/// The failure of every request while no engine is chosen.
inline constexpr const char* AUCUNE_IA = "Aucune IA connectée.";

/// What a one-shot request's caller hears while the answer comes.
struct Rappels {
  std::function<void(const std::string& fragment)> sur_texte;  ///< after the fragment is added
  std::function<void()> sur_outil;                             ///< the model starts a web search
};

/// One request to the active engine, on the caller's thread: the whole answer, unstripped,
/// possibly empty. A failure of the engine or of a callback ends the request at once (nothing
/// is left running) and reaches the caller unchanged; so does an interruption (ARRETE), which
/// `arret` requests too.
std::string generer(const Demande& demande, const Rappels& rappels = {},
                    std::stop_token arret = {});

/// A new conversation with `moteur`; ErreurMoteur(AUCUNE_IA) for "aucun". The session belongs
/// to its caller, who ends it with `fermer`.
std::unique_ptr<Session> nouvelle_session(Moteur moteur, const ParametresSession& parametres);

}  // namespace moteurs
