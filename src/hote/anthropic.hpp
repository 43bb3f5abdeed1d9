#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hote/http.hpp"
#include "hote/python.hpp"
#include "socle/json.hpp"

/// The interpreter's `anthropic` package: a client of the Messages API. Needs no GIL from its
/// callers; each call takes it for its length.
namespace hote::anthropic {

/// Imports the package; its failure (ImportError) reaches the caller.
void charger();

/// The content blocks of one answer, as the package's own objects: sent back as they are.
class Blocs {
 public:
  explicit Blocs(Objet liste) : liste_(std::move(liste)) {}
  const Objet& liste() const { return liste_; }

 private:
  Objet liste_;
};

/// One message of a request.
struct Message {
  std::string role;
  /// A text, JSON content blocks, or the blocks of an earlier answer.
  std::variant<std::string, socle::Json, Blocs> contenu;
  /// Keys set on a copy of the content's last block; the content must then be blocks.
  socle::Json sur_dernier_bloc;
};

/// The parameters of one request. A null JSON value is not sent; null `outils` is sent as the
/// package's NOT_GIVEN marker.
struct Requete {
  std::string modele;
  int max_tokens = 0;
  std::vector<Message> messages;
  socle::Json systeme;
  socle::Json outils;
  socle::Json output_config;
};

/// One event of a streamed answer; what it lacks is empty.
struct Evenement {
  std::string type;
  std::string type_bloc;   ///< content_block_start: `content_block.type`
  std::string type_delta;  ///< content_block_delta: `delta.type`
  std::string texte;       ///< content_block_delta: `delta.text`
};

/// An answer's usage; an entry that is absent or false reads 0.
struct Usage {
  long long entree = 0;       ///< input_tokens
  long long sortie = 0;       ///< output_tokens
  long long cache_ecrit = 0;  ///< cache_creation_input_tokens
  long long cache_lu = 0;     ///< cache_read_input_tokens
  long long recherches = 0;   ///< server_tool_use.web_search_requests
};

struct MessageFinal {
  Blocs contenu;
  std::string raison_arret;  ///< `stop_reason`; empty when none
  Usage usage;
};

/// The package's failure kinds, the first that `erreur` is an instance of.
enum class Echec { authentification, permission, connexion, api, autre };
Echec genre_echec(const ErreurPython& erreur);
/// The HTTP status that a status error of the package carries; 0 for any other failure.
int statut_echec(const ErreurPython& erreur);

class FluxMessages;

/// A client that sends `cle` to `adresse` and nowhere else: neither the environment (the
/// package's ANTHROPIC_BASE_URL, proxies, certificate stores) nor a redirect can send it
/// elsewhere. One call at a time; another thread may cut the call under way (`couper`), which
/// then fails with ErreurCoupure and is not retried. Other failures: ErreurPython with the
/// package's exception.
///
/// With `silence_max`, a response that brings nothing for that long, before its head or between
/// two pieces of its body, fails at once as a connection failure, without a retry; without it
/// the package's own time-outs and retries hold.
class Client {
 public:
  Client(const std::string& cle, const std::string& adresse,
         std::optional<std::chrono::seconds> silence_max = std::nullopt);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  /// `messages.create`; returns once the answer has come, without reading it.
  void creer(const Requete& requete);
  /// `messages.stream`, its scope entered: the request is sent and its head received.
  std::unique_ptr<FluxMessages> ouvrir_flux(const Requete& requete);

  /// From any thread: ends the call under way; later calls are refused until `reprendre`.
  void couper();
  void reprendre();

  struct Etat;

 private:
  std::shared_ptr<Etat> etat_;
};

/// One streamed answer, read event by event. Its end leaves the stream's scope, which closes
/// the response whatever was read.
class FluxMessages {
 public:
  struct Etat;
  explicit FluxMessages(std::unique_ptr<Etat> etat);
  ~FluxMessages();
  FluxMessages(const FluxMessages&) = delete;
  FluxMessages& operator=(const FluxMessages&) = delete;

  /// The next event, none once they are exhausted.
  std::optional<Evenement> suivant();
  /// `get_final_message()`, once the events are exhausted; then leaves the scope.
  MessageFinal message_final();

 private:
  void sortir();
  std::unique_ptr<Etat> etat_;
};

}  // namespace hote::anthropic
