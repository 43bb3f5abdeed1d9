// The detached start of a program on POSIX systems, where the interpreter has no safe way to
// make one from a threaded process.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "hote/orphelin.hpp"

namespace hote::processus {
namespace {

// Every signal back to its default: a blocked or ignored one outlives `exec`, and this process
// ignores some (the broken pipe), which a program started from the desktop does not expect.
void signaux_par_defaut() {
  sigset_t tous;
  sigemptyset(&tous);
  sigprocmask(SIG_SETMASK, &tous, nullptr);
  struct sigaction defaut {};
  defaut.sa_handler = SIG_DFL;
  for (int numero = 1; numero < NSIG; ++numero) sigaction(numero, &defaut, nullptr);
}

void signaler_echec(int ecriture) {
  const int erreur = errno;
  [[maybe_unused]] const ssize_t ecrit = write(ecriture, &erreur, sizeof erreur);
  _exit(127);
}

// A double fork: the middle child ends at once and is reaped here, so the program is adopted
// by the system and never stays a zombie of ours. Between fork and exec only calls that are
// safe in a child of a threaded process (`_Fork` runs no library's fork handlers). The exec's
// failure comes back through a pipe that closes on success. Returns that failure's errno, 0 once
// started.
}  // namespace

int lancer_orphelin(const std::string& programme, const std::vector<std::string>& commande) {
  std::vector<char*> arguments;
  for (const std::string& morceau : commande)
    arguments.push_back(const_cast<char*>(morceau.c_str()));
  arguments.push_back(nullptr);
  const int neant = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (neant < 0) return errno;
  int tube[2];
  if (pipe2(tube, O_CLOEXEC) < 0) {
    const int erreur = errno;
    close(neant);
    return erreur;
  }
  const pid_t milieu = _Fork();
  if (milieu == 0) {
    close(tube[0]);
    if (setsid() < 0) signaler_echec(tube[1]);
    const pid_t petit = _Fork();
    if (petit < 0) signaler_echec(tube[1]);
    if (petit > 0) _exit(0);
    signaux_par_defaut();
    for (int flux = 0; flux < 3; ++flux)
      if (dup2(neant, flux) < 0) signaler_echec(tube[1]);
    // No other descriptor of ours reaches the program. A kernel too old for this still closes
    // those that the interpreter opens, which are all close-on-exec.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    execve(programme.c_str(), arguments.data(), environ);
    signaler_echec(tube[1]);
  }
  const int erreur_fork = milieu < 0 ? errno : 0;
  close(tube[1]);
  close(neant);
  int erreur = erreur_fork;
  if (milieu > 0) {
    int statut = 0;
    while (waitpid(milieu, &statut, 0) < 0 && errno == EINTR) {
    }
    ssize_t lu = 0;
    do {
      lu = read(tube[0], &erreur, sizeof erreur);
    } while (lu < 0 && errno == EINTR);
    if (lu != static_cast<ssize_t>(sizeof erreur)) erreur = 0;
  }
  close(tube[0]);
  return erreur;
}

}  // namespace hote::processus
