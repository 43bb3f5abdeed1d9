#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "beta/evenement.hpp"
#include "socle/horloge.hpp"
#include "socle/json.hpp"

/// Anonymous usage events and feedback. One queue and one sender for the process; every
/// function is safe from any thread and expects the GIL released.
namespace beta {

inline constexpr std::chrono::seconds DELAI_VIDER{2};

/// Sets the installation identifier and the common properties, applies `activer`, and starts
/// the sender unless it runs already.
void demarrer(std::optional<std::string> identifiant, bool actif, std::string_view version);
/// Events are on only when asked and the project key is set. Events already queued are still
/// posted when they go off.
void activer(bool actif);
bool actif();

/// Queues an event while events are on; never waits, raises nothing. `illisible` says why one
/// of the caller's values cannot be written as JSON: the event's batch will then be lost.
void noter(std::string_view nom, const socle::Json& proprietes = socle::Json::object(),
           std::string illisible = {});
/// `fonction` is "name:line" of the innermost frame of the failure's trace, empty without one.
void noter_erreur(std::string_view lieu, std::string_view type, std::string_view fonction);

/// Posts what is queued, and the batch the sender is still gathering, as one batch; waits for
/// that at most `delai`. A longer post goes on behind, until it ends or `arreter` cuts it.
void vider(socle::Duree delai = DELAI_VIDER);

/// Posts the feedback at once, on the calling thread, whether events are on or not. True only
/// when the service answered with a 2xx status.
bool envoyer_avis(const socle::Json& note, std::string_view texte, std::string_view contact);

/// The exit hook: posts what `vider` would, waits for every post at most DELAI_VIDER, then cuts
/// those still running, drops the rest and joins every thread. Nothing is posted afterwards.
void arreter();

struct EtatUsage {
  bool actif = false;
  std::optional<std::string> identifiant;
  socle::Json communes;
  bool expediteur = false;  ///< whether the sender was started
  std::size_t en_file = 0;
  std::size_t en_lot = 0;  ///< taken by the sender into the batch it gathers
  std::size_t envois = 0;  ///< posts under way
};
EtatUsage etat();

}  // namespace beta
