#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hote {

/// A request refused or ended because its client was cut.
struct ErreurCoupure : std::runtime_error {
  ErreurCoupure() : std::runtime_error("requête HTTP coupée") {}
};

/// One client of the interpreter's `httpx`, for the requests of one thread at a time. Another
/// thread may cut it short, so that its owner can be stopped without waiting for a time-out.
/// Needs no GIL from its caller: it takes the GIL for the length of each call.
class ClientHttp {
 public:
  /// `delai` bounds connecting, each read and each write.
  explicit ClientHttp(std::chrono::duration<double> delai);
  ~ClientHttp();
  ClientHttp(const ClientHttp&) = delete;
  ClientHttp& operator=(const ClientHttp&) = delete;

  /// POSTs `corps` as application/json and returns the reply's status code. A redirect is not
  /// followed: its own status is returned. Throws ErreurPython with httpx's exception when no
  /// reply arrives (refused, time-out, broken reply), and ErreurCoupure once cut.
  int poster_json(const std::string& adresse, std::string_view corps);

  /// From any thread: ends the request under way at once and refuses every later one.
  void couper();

  /// Shared with the trace hook of the request under way.
  struct Etat;

 private:
  std::chrono::duration<double> delai_;
  std::shared_ptr<Etat> etat_;
};

}  // namespace hote
