#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "socle/json.hpp"

namespace moteurs {

/// The usage counters of one request, always in this order.
struct Compteurs {
  long long entree = 0;       ///< input tokens at the normal rate
  long long sortie = 0;       ///< output tokens
  long long cache_ecrit = 0;  ///< input tokens written to the prompt cache
  long long cache_lu = 0;     ///< input tokens read from the prompt cache
  long long recherches = 0;   ///< web searches run for the request

  Compteurs& operator+=(const Compteurs& autre);
};

/// Reads the usage section of a Claude Code result or of an Anthropic response (as JSON): an
/// absent, null or zero entry counts 0; the searches are `server_tool_use.web_search_requests`.
Compteurs lire_compteurs(const socle::Json& usage);

/// US dollars per million tokens, for the Anthropic API's model aliases.
struct Prix {
  std::string_view alias;
  double entree;
  double sortie;
};
inline constexpr std::array<Prix, 2> PRIX = {{{"haiku", 0.1, 0.5}, {"sonnet", 2.0, 10.0}}};
/// US dollars for one web search.
inline constexpr double PRIX_RECHERCHE = 0.01;

/// Receives each usage record (the nine entries, in order), possibly from several threads at
/// once. One slot: a new callback replaces the previous one; an empty one turns reporting off.
using RappelUsage = std::function<void(const socle::Json& enregistrement)>;
void suivre_usage(RappelUsage rappel);

/// Reports one request that ended normally. No record without a callback or without
/// counters (a compatible service that sent none). Prices an "api" request when `cout` is
/// none; never fails on the callback's account.
void signaler(std::string_view fonction, const std::optional<std::string>& modele,
              const std::optional<Compteurs>& usage, std::optional<double> cout = std::nullopt);
/// Reports one compatible-service request under the model it was sent to (a connection test
/// names the tested model), never priced.
void signaler_compatible(std::string_view fonction, const std::string& modele,
                         const std::optional<Compteurs>& usage);

}  // namespace moteurs
