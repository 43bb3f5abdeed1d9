#pragma once

#include <memory>
#include <string>

#include "moteurs/api/conversation.hpp"
#include "moteurs/api/requete.hpp"
#include "moteurs/flux.hpp"

namespace moteurs {

/// One request to the Anthropic Messages API.
struct RequeteApi {
  std::string modele;  ///< alias: the model identifier, the search tool's version, the price
  std::string consignes;
  Historique messages;  ///< at least one, the last from the user
  std::string effort;
  bool web = false;  ///< offers the web-search tool
  std::string fonction;
};

/// The streamed answer: ("texte", fragment) and ("outil") when a web search starts. A paused
/// turn is sent back as the package returned it until the answer is complete; the usage of
/// all its responses is reported once, and the stream ends with the whole text. The client
/// serves one request at a time.
std::unique_ptr<Flux> flux_api(std::shared_ptr<ClientApi> client, RequeteApi requete);

}  // namespace moteurs
