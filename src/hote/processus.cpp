#include "hote/processus.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote::processus {

namespace {

Objet liste_de(const std::vector<std::string>& commande) {
  Objet arguments = interne::verifie(PyList_New(0));
  for (const std::string& morceau : commande) {
    Objet texte = interne::texte_python(morceau);
    if (PyList_Append(arguments.pointeur(), texte.pointeur()) < 0) interne::lever_erreur_courante();
  }
  return arguments;
}

#ifdef _WIN32
// Popen(commande, stdin, stdout and stderr on the null device, in a session of its own).
Objet lancer_seul(const std::vector<std::string>& commande) {
  Objet subprocess = interne::importer("subprocess");
  Objet popen = interne::attribut(subprocess.pointeur(), "Popen");
  Objet neant = interne::attribut(subprocess.pointeur(), "DEVNULL");
  Objet arguments = liste_de(commande);
  Objet positionnels = interne::verifie(PyTuple_Pack(1, arguments.pointeur()));
  Objet nommes = interne::verifie(Py_BuildValue(
      "{s:O,s:O,s:O,s:O,s:O}", "stdin", neant.pointeur(), "stdout", neant.pointeur(), "stderr",
      neant.pointeur(), "close_fds", Py_True, "start_new_session", Py_True));
  return interne::verifie(
      PyObject_Call(popen.pointeur(), positionnels.pointeur(), nommes.pointeur()));
}
#else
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

// The interpreter's OSError for `erreur`, of the class that it gives that number
// (FileNotFoundError, PermissionError…), with the program's name.
[[noreturn]] void lever_errno(int erreur, const std::string& nom) {
  AvecGil gil;
  Objet texte = interne::texte_python(nom);
  errno = erreur;
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, texte.pointeur());
  interne::lever_erreur_courante();
}
#endif

}  // namespace

void lancer_detache(const std::vector<std::string>& commande) {
#ifdef _WIN32
  AvecGil gil;
  lancer_seul(commande);
#else
  const std::optional<std::filesystem::path> programme =
      commande.empty() ? std::nullopt : trouver_programme(commande.front());
  if (!programme) lever_errno(ENOENT, commande.empty() ? std::string() : commande.front());
  if (const int erreur = lancer_orphelin(socle::texte_du_chemin(*programme), commande))
    lever_errno(erreur, commande.front());
#endif
}

void lancer_avec_drapeaux(const std::vector<std::string>& commande, std::uint32_t drapeaux) {
  AvecGil gil;
  Objet subprocess = interne::importer("subprocess");
  Objet popen = interne::attribut(subprocess.pointeur(), "Popen");
  Objet arguments = liste_de(commande);
  Objet positionnels = interne::verifie(PyTuple_Pack(1, arguments.pointeur()));
  Objet nommes = interne::verifie(Py_BuildValue("{s:k}", "creationflags", drapeaux));
  interne::verifie(PyObject_Call(popen.pointeur(), positionnels.pointeur(), nommes.pointeur()));
}

std::optional<std::filesystem::path> trouver_programme(std::string_view nom) {
  AvecGil gil;
  Objet shutil = interne::importer("shutil");
  Objet texte = interne::texte_python(nom);
  Objet chemin =
      interne::verifie(PyObject_CallMethod(shutil.pointeur(), "which", "(O)", texte.pointeur()));
  if (chemin.pointeur() == Py_None) return std::nullopt;
  return socle::chemin(interne::texte_cpp(chemin.pointeur()));
}

}  // namespace hote::processus
