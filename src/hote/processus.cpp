#include "hote/processus.hpp"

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

// Popen(commande, stdin, stdout and stderr on the null device, in a session of its own, the
// signals that the interpreter ignores back to their default). Nothing of ours runs between
// fork and exec, and a failed exec is an OSError with the program's name.
Objet lancer_seul(const std::vector<std::string>& commande) {
  Objet subprocess = interne::importer("subprocess");
  Objet popen = interne::attribut(subprocess.pointeur(), "Popen");
  Objet neant = interne::attribut(subprocess.pointeur(), "DEVNULL");
  Objet arguments = liste_de(commande);
  Objet positionnels = interne::verifie(PyTuple_Pack(1, arguments.pointeur()));
  Objet nommes = interne::verifie(
      Py_BuildValue("{s:O,s:O,s:O,s:O,s:O,s:O}", "stdin", neant.pointeur(), "stdout",
                    neant.pointeur(), "stderr", neant.pointeur(), "close_fds", Py_True,
                    "start_new_session", Py_True, "restore_signals", Py_True));
  return interne::verifie(
      PyObject_Call(popen.pointeur(), positionnels.pointeur(), nommes.pointeur()));
}

#ifndef _WIN32
// The child keeps the signal mask of the thread that starts it, and a library may block some
// signals in ours (the broken pipe): the start is made with none blocked.
Objet lancer_sans_signal_bloque(const std::vector<std::string>& commande) {
  Objet signal = interne::importer("signal");
  Objet masque = interne::attribut(signal.pointeur(), "pthread_sigmask");
  Objet remplacer = interne::attribut(signal.pointeur(), "SIG_SETMASK");
  Objet aucun = interne::verifie(PySet_New(nullptr));
  Objet avant = interne::verifie(PyObject_CallFunctionObjArgs(
      masque.pointeur(), remplacer.pointeur(), aucun.pointeur(), nullptr));
  const auto remettre = [&] {
    interne::verifie(PyObject_CallFunctionObjArgs(masque.pointeur(), remplacer.pointeur(),
                                                  avant.pointeur(), nullptr));
  };
  try {
    Objet processus = lancer_seul(commande);
    remettre();
    return processus;
  } catch (...) {
    remettre();
    throw;
  }
}
#endif

}  // namespace

void lancer_detache(const std::vector<std::string>& commande) {
  AvecGil gil;
#ifdef _WIN32
  lancer_seul(commande);
#else
  Objet processus = lancer_sans_signal_bloque(commande);
  // Waited for by a thread of the interpreter's own, so that the program, once ended, never
  // stays a zombie of ours; as a daemon it keeps no exit waiting.
  Objet threading = interne::importer("threading");
  Objet classe = interne::attribut(threading.pointeur(), "Thread");
  Objet attendre = interne::attribut(processus.pointeur(), "wait");
  Objet rien = interne::verifie(PyTuple_New(0));
  Objet nommes = interne::verifie(Py_BuildValue("{s:O,s:s,s:O}", "target", attendre.pointeur(),
                                                "name", "attente-detache", "daemon", Py_True));
  Objet fil =
      interne::verifie(PyObject_Call(classe.pointeur(), rien.pointeur(), nommes.pointeur()));
  interne::verifie(PyObject_CallMethod(fil.pointeur(), "start", nullptr));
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
