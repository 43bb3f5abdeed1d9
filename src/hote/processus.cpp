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

}  // namespace

void lancer_detache(const std::vector<std::string>& commande) {
#ifdef _WIN32
  lancer_seul(commande);
#else
  // A child that nobody waits for stays a zombie once it ends. A shell starts it in the
  // background and ends at once, and the system adopts it; the shell cannot say that the
  // program is missing, so that is looked at first.
  if (commande.empty() || !trouver_programme(commande.front())) {
    AvecGil gil;
    Objet nom = interne::texte_python(commande.empty() ? std::string() : commande.front());
    Objet arguments =
        interne::verifie(Py_BuildValue("(isO)", 2, "No such file or directory", nom.pointeur()));
    PyErr_SetObject(PyExc_FileNotFoundError, arguments.pointeur());
    interne::lever_erreur_courante();
  }
  std::vector<std::string> par_le_shell{"/bin/sh", "-c", "\"$@\" &", "sh"};
  par_le_shell.insert(par_le_shell.end(), commande.begin(), commande.end());
  AvecGil gil;
  Objet shell = lancer_seul(par_le_shell);
  interne::verifie(PyObject_CallMethod(shell.pointeur(), "wait", nullptr));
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
