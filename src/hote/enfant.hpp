#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hote/python.hpp"

namespace hote {

/// A child process, through the interpreter's `subprocess`, with pipes on its standard input
/// and output carried as bytes; its error output goes to the null device. On POSIX systems it
/// leads a process group of its own, so that stopping it also stops what it started.
///
/// `lire` and `ecrire` block and belong to one thread at a time; `arreter` and `termine` may
/// come from any thread, also while another one is blocked in `lire` or `ecrire`: stopping the
/// child ends that wait. The owner must see those threads finished before destroying it.
class Enfant {
 public:
  struct Lancement {
    std::vector<std::string> commande;  ///< the program, then its arguments, one word each
    std::optional<std::filesystem::path> dossier;  ///< working folder; none keeps ours
    std::optional<std::uint32_t> drapeaux;         ///< Windows creation flags
  };

  /// Starts the child. A program that cannot be started throws ErreurPython
  /// (FileNotFoundError when it does not exist).
  explicit Enfant(const Lancement& lancement);
  /// Stops the child if it still runs, reaps it and closes both pipes.
  ~Enfant();
  Enfant(const Enfant&) = delete;
  Enfant& operator=(const Enfant&) = delete;

  /// Writes every byte to the child's input; throws ErreurPython (BrokenPipeError once the
  /// child has gone).
  void ecrire(std::string_view octets);
  /// Closes the child's input: it reads the end of its input there.
  void fermer_entree();
  /// Up to `maximum` bytes of the child's output, as soon as some are there; empty once the
  /// output has ended.
  std::string lire(std::size_t maximum);

  /// Stops the child now if it still runs (at once, without a chance to finish its work), and
  /// waits until it is reaped. Safe to call twice.
  void arreter();
  /// Whether the child has ended; asks without waiting.
  bool termine();

 private:
  std::mutex verrou_;  // orders the questions about the child's end
  Objet processus_;    ///< the subprocess.Popen
  int entree_ = -1;    ///< the descriptors of the two pipes, on our side
  int sortie_ = -1;
};

}  // namespace hote
