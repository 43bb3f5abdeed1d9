#include "hote/processus.hpp"

#include <cerrno>

#include "hote/interne.hpp"
#include "hote/orphelin.hpp"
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
