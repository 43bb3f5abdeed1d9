#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace socle {

/// A thread of the project. Whatever escapes its body is reported, never lost or fatal.
/// Its owner stops and joins it: the destructor does, and so must the module's exit hook,
/// because the interpreter aborts a thread that calls into it during its shut-down.
class Fil {
 public:
  using Corps = std::function<void(std::stop_token)>;
  /// Receives the thread's name and what escaped its body.
  using Rapporteur = std::function<void(std::string_view lieu, std::exception_ptr erreur)>;

  Fil() = default;
  Fil(std::string nom, Corps corps);
  Fil(Fil&&) noexcept = default;
  Fil& operator=(Fil&&) noexcept;
  ~Fil();

  /// Asks the body to stop, without waiting.
  void demander_arret();
  /// Asks and waits until the body has returned. Safe to call twice.
  void arreter();
  bool en_cours() const { return fil_.joinable(); }
  /// The body has returned; joining now waits for nothing but the thread's own exit.
  bool fini() const { return fini_ && fini_->load(); }

  /// Replaces the process-wide report of escaped failures (by default, standard error).
  static void rapporter_par(Rapporteur rapporteur);

 private:
  std::shared_ptr<std::atomic<bool>> fini_;
  std::jthread fil_;
};

}  // namespace socle
