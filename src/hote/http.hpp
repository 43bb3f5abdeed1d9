#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hote/python.hpp"
#include "socle/json.hpp"

namespace hote {

/// A request refused or ended because its client was cut.
struct ErreurCoupure : std::runtime_error {
  ErreurCoupure() : std::runtime_error("requête HTTP coupée") {}
};

/// Lets another thread end the call under way of one HTTP client of the interpreter (httpx, or
/// the Anthropic package's own) at once: it follows the client's connection through httpcore's
/// trace hook, and shuts its socket down, which wakes the call blocked on it. Copies share it.
class Coupure {
 public:
  Coupure();
  /// From any thread: ends the call under way; later calls are refused until `reprendre`.
  void couper();
  void reprendre();
  bool coupee() const;
  /// For hote's own files, with the GIL held: the `trace` extension to give each request.
  Objet suivi() const;

  struct Etat;

 private:
  std::shared_ptr<Etat> etat_;
};

/// Request headers, in order.
using Entetes = std::vector<std::pair<std::string, std::string>>;

/// A failure of httpx as its callers tell them apart.
struct EchecHttp {
  enum class Genre {
    statut,     ///< HTTPStatusError
    connexion,  ///< ConnectError
    delai,      ///< TimeoutException: connect, read, write or pool
    adresse,    ///< InvalidURL or UnsupportedProtocol: an address that cannot be requested
    transport,  ///< any other httpx.HTTPError: broken reply, protocol error…
    autre,      ///< not a failure of httpx
  };
  Genre genre = Genre::autre;
  int statut = 0;  ///< for `statut`, the reply's status code
};
EchecHttp decrire_echec_http(const Objet& exception);

class ReponseEnFlux;

/// One client of the interpreter's `httpx`, for the requests of one thread at a time. Another
/// thread may cut it short, so that its owner can be stopped without waiting for a time-out.
/// Needs no GIL from its caller: it takes the GIL for the length of each call. Redirects are
/// never followed. Failures: ErreurPython with httpx's exception when no reply arrives
/// (refused, time-out, broken reply), ErreurCoupure once cut.
class ClientHttp {
 public:
  struct Options {
    std::chrono::duration<double> connexion;  ///< bounds connecting
    std::chrono::duration<double> attente;    ///< bounds each read, each write, a pooled connection
    /// Proxies and certificate stores named by the environment (httpx's `trust_env`).
    bool environnement = true;
  };
  /// `delai` bounds connecting, each read and each write.
  explicit ClientHttp(std::chrono::duration<double> delai);
  explicit ClientHttp(const Options& options);
  ~ClientHttp();
  ClientHttp(const ClientHttp&) = delete;
  ClientHttp& operator=(const ClientHttp&) = delete;

  /// POSTs `corps` as application/json and returns the reply's status code; a redirect's own
  /// status is returned.
  int poster_json(const std::string& adresse, std::string_view corps);

  /// GETs `adresse` and returns the reply's body as text. A status outside 2xx throws
  /// ErreurPython with httpx's HTTPStatusError (`raise_for_status`).
  std::string obtenir(const std::string& adresse, const Entetes& entetes);

  /// POSTs `corps` as JSON (httpx writes it and sets its content type) and returns as soon as
  /// the reply's head has arrived; its body is read as it comes.
  std::unique_ptr<ReponseEnFlux> poster_en_flux(const std::string& adresse, const Entetes& entetes,
                                                const socle::Json& corps);

  /// From any thread: ends the request under way at once and refuses every later one.
  void couper();

  struct Etat;

 private:
  Options options_;
  std::shared_ptr<Etat> etat_;
};

/// A reply whose body is read as it arrives. Closed at the end of its life, or by `fermer`,
/// whatever was read: the connection is then given up, so the peer sees it close.
class ReponseEnFlux {
 public:
  struct Etat;
  explicit ReponseEnFlux(std::unique_ptr<Etat> etat);
  ~ReponseEnFlux();
  ReponseEnFlux(const ReponseEnFlux&) = delete;
  ReponseEnFlux& operator=(const ReponseEnFlux&) = delete;

  int statut() const;
  /// The next bytes of the body, as they arrived; none at its end.
  std::optional<std::string> lire();
  /// The rest of the body, decoded as text as httpx does (`response.text`).
  std::string texte();
  void fermer();

 private:
  std::unique_ptr<Etat> etat_;
};

}  // namespace hote
