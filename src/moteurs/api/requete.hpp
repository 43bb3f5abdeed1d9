#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hote/anthropic.hpp"
#include "socle/json.hpp"

// What goes into a request to the Anthropic Messages API, and where it goes.
namespace moteurs {

/// The API's model identifier for the alias "haiku" or "sonnet"; ErreurMoteur for another.
std::string identifiant_api(std::string_view alias);

/// The web-search tool definition for a model alias.
socle::Json outil_recherche(std::string_view alias);

/// A copy of `messages` whose last message carries the prompt-cache mark on its last block.
std::vector<hote::anthropic::Message> avec_cache(std::vector<hote::anthropic::Message> messages);

/// The address every Anthropic client sends its key to. Only tests replace it (with a loopback
/// peer's), which returns the previous one.
std::string adresse_api();
std::string remplacer_adresse_api(std::string adresse);

/// The stored Anthropic key; ErreurMoteur when none is stored.
std::string cle_api_requise();

/// A client for the address in force, with the key it sends, so that error texts can leave the
/// key out. Making one loads the package. `silence_max` as the package's client takes it.
struct ClientApi {
  ClientApi(std::string cle_donnee, std::optional<std::chrono::seconds> silence_max);
  std::string cle;
  hote::anthropic::Client client;
};
std::shared_ptr<ClientApi> client_api(std::string cle,
                                      std::optional<std::chrono::seconds> silence_max = {});

}  // namespace moteurs
