#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "socle/horloge.hpp"
#include "socle/json.hpp"

namespace beta {

/// One usage event, built when it is recorded and posted as it stands.
struct Evenement {
  /// {"event", "timestamp", "properties"}, in this order.
  socle::Json enregistrement;
  /// Why one of its values cannot be written as JSON; empty when all can. Such an event is
  /// queued all the same, and the batch that carries it cannot be posted.
  std::string illisible;
};

/// The event's properties: `communes` first, then `proprietes` in their order, then
/// "distinct_id" with `identifiant` (null when absent). A key already present keeps its place
/// and takes the later value.
Evenement evenement(std::string_view nom, const socle::Json& communes,
                    const socle::Json& proprietes, const std::optional<std::string>& identifiant,
                    socle::Date quand);

/// The moment in UTC, ISO 8601 with microseconds and "+00:00"; the microseconds are left out
/// when they are zero.
std::string horodatage(socle::Date quand);

/// A random (version 4) UUID as 32 lower-case hexadecimal digits.
std::string nouvel_identifiant();

}  // namespace beta
