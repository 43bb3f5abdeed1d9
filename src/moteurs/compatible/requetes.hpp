#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hote/http.hpp"

// The requests around a compatible service's chat: headers, model list, readable failures and
// the connection test.
namespace moteurs {

/// The headers of every request: the key as a bearer token, when there is one. A key that
/// cannot go in a header throws ErreurSaisie.
hote::Entetes entetes(const std::optional<std::string>& cle);

/// The French sentence of the error statuses that the user can act on: a refused key, a quota,
/// an unknown address.
std::optional<std::string> phrase_du_statut(long long statut);

/// Why a request got no reply, in French, after "Service d'IA injoignable (…) : ".
std::string cause_d_echec(hote::EchecHttp::Genre genre);

/// `url` without its trailing "/".
std::string adresse_de_base(std::string_view url);

/// The service's model identifiers, in code-point order. A status outside 2xx and a failed
/// request throw ErreurPython with httpx's failure; a body of another shape throws too.
std::vector<std::string> modeles_compatibles(std::string_view url,
                                             const std::optional<std::string>& cle);

/// A French sentence for the user from any failure of the requests to a service.
std::string erreur_lisible(const std::exception& erreur);

/// Sends one real chat request with settings not saved yet. (true, "Connexion réussie") when
/// the answer is not blank: a non-empty `cle` is then the stored key, bound to `url`; an empty
/// one leaves the stored key as it is. Otherwise false with the French reason, and the stored
/// key is left as it was; with a key and no usable credential store, before any request. The
/// saved settings are never touched, so that a request made meanwhile still goes where they say.
std::pair<bool, std::string> tester_compatible(std::string_view url, std::string_view cle,
                                               std::string_view modele);

}  // namespace moteurs
