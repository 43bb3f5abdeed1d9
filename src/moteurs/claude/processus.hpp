#pragma once

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hote/enfant.hpp"
#include "socle/fil.hpp"
#include "socle/horloge.hpp"

namespace moteurs::claude {

/// One run of the tool: the child, hidden, and an owned thread that writes its input and reads
/// its output only while a consumer waits for a line, so nothing is read ahead of demand.
/// Lines are cut on line feeds alone (U+2028 may stand inside an answer).
///
/// One consumer at a time; `arreter` and `vivant` from any thread. Until the module's exit
/// hook, every run is known to it, which stops it and joins its thread.
class Processus {
 public:
  /// Starts `commande` in `dossier` (none: our own working folder). The system's failure to
  /// start it reaches the caller; after the exit hook, ErreurMoteur(ARRETE).
  Processus(std::vector<std::string> commande, std::optional<std::filesystem::path> dossier);
  /// Stops the child, joins the thread, closes the pipes.
  ~Processus();
  Processus(const Processus&) = delete;
  Processus& operator=(const Processus&) = delete;

  /// Hands `octets` to the child's input, then closes it when `puis_fermer`; returns at once.
  void transmettre(std::string octets, bool puis_fermer);
  /// Waits until the last transmission is done, and gives its failure, if any: once the child
  /// has gone, the system's failure to write to it.
  std::exception_ptr attendre_transmission(socle::Instant echeance);
  /// The next output line, without its line feed; none once the output has ended.
  /// Both waits stop the run and throw ErreurMoteur(ARRETE) when `echeance` passes; `ligne`
  /// throws it too once the run is stopped, and so does the transmission after the exit hook.
  std::optional<std::string> ligne(socle::Instant echeance);

  /// Stops the child at once and reaps it; a waiting consumer gets ARRETE. Safe to repeat.
  void arreter();
  /// True until the child has ended or was stopped.
  bool vivant();

  /// The exit hook: stops every run and joins its thread; later runs cannot start.
  static void arreter_tout();

 private:
  void travailler(std::stop_token arret);
  void attendre(std::unique_lock<std::mutex>& verrou, socle::Instant echeance,
                const std::function<bool()>& condition);

  std::unique_ptr<hote::Enfant> enfant_;

  std::mutex verrou_;
  std::condition_variable_any changement_;
  bool arrete_ = false;
  std::optional<std::string> a_transmettre_;
  bool fermer_apres_ = false;
  bool transmis_ = true;
  std::exception_ptr echec_transmission_;
  bool demande_ = false;  ///< a consumer waits for more output
  bool sortie_finie_ = false;
  bool travail_fini_ = false;  ///< the thread has returned: nothing more is written or read
  std::string tampon_;         ///< output read and not yet handed on
  std::size_t examine_ = 0;    ///< how far `tampon_` is known to hold no line feed

  socle::Fil fil_;
};

}  // namespace moteurs::claude
