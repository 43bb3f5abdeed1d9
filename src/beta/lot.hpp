#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "beta/evenement.hpp"
#include "hote/http.hpp"

namespace beta {

/// The time-out of connecting, and of each read and write, of a post.
inline constexpr std::chrono::seconds DELAI_POSTE{10};

/// The analytics batch: {"api_key", "batch"}. Throws socle::ErreurJson when a value cannot be
/// written as standard JSON.
std::string corps_du_lot(std::string_view cle_projet, const std::vector<Evenement>& lot);

/// Posts `lot` as one batch to the analytics service's "/batch/". True only when the service
/// answered with a 2xx status. False without any request while the service's address or the
/// project key is empty, or when a value cannot be written; false when the post fails.
/// Raises nothing.
bool envoyer(hote::ClientHttp& client, const std::vector<Evenement>& lot);

}  // namespace beta
