#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace moteurs {

/// A failure that the engines foresee; its message is a French sentence for the user.
struct ErreurMoteur : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The message of a call that ended before its result: the process stopped, the response
/// was cut, or the call was interrupted from another thread.
inline constexpr const char* ARRETE =
    "Claude Code s'est arrêté, il sera relancé à la prochaine question.";

/// One piece of an engine stream.
struct Morceau {
  enum class Genre { texte, outil };
  Genre genre = Genre::texte;
  std::string texte;  ///< the next piece of the answer; empty for `outil`
};

/// The answer of one request, piece by piece, produced as the consumer asks: nothing is
/// sent or read before the first `suivant`, and reading stops between two calls. After its
/// last piece the stream reports the request's usage once. Used by one thread at a time,
/// except `interrompre`.
class Flux {
 public:
  virtual ~Flux() = default;
  /// The next piece, or none once the stream has ended. Throws ErreurMoteur for the failures
  /// the engines foresee; a failed or interrupted request reports no usage.
  virtual std::optional<Morceau> suivant() = 0;
  /// The whole answer, for the streams that end with it (the HTTP engines), once ended.
  virtual std::optional<std::string> valeur_finale() const { return std::nullopt; }
  /// From any thread: ends the request now (stops its child, closes its response); a waiting
  /// or later `suivant` throws ErreurMoteur(ARRETE).
  virtual void interrompre() = 0;
};

/// Registers a stream for its lifetime among the requests in progress, so that the module's
/// exit hook (and tests) can end them all with `interrompre_tout`.
class EnCours {
 public:
  explicit EnCours(Flux& flux);
  ~EnCours();
  EnCours(const EnCours&) = delete;
  EnCours& operator=(const EnCours&) = delete;

 private:
  Flux& flux_;
};
/// Ends every request in progress (each raises ARRETE); later requests run normally.
void interrompre_tout();
/// At exit, with the GIL released: ends every request in progress, and every later one as soon
/// as it registers, then waits (a few seconds at most) until no caller waits on an engine.
void interrompre_tout_pour_la_sortie();

/// Marks an interpreter thread as waiting on an engine for its lifetime. Made and destroyed
/// with the GIL held, around the release, so that the exit hook lets every thread it woke come
/// back into the interpreter before the interpreter shuts down.
class EnAttente {
 public:
  EnAttente();
  ~EnAttente();
  EnAttente(const EnAttente&) = delete;
  EnAttente& operator=(const EnAttente&) = delete;
};

/// A conversation with one engine, fixed when it is made.
class Session {
 public:
  virtual ~Session() = default;
  /// Sends one message; the answer streams as the returned Flux is read.
  virtual std::unique_ptr<Flux> envoyer(const std::string& message) = 0;
  virtual bool vivante() const = 0;
  /// Ends the conversation; from another thread, ends a turn that is waiting.
  virtual void fermer() = 0;
};

}  // namespace moteurs
