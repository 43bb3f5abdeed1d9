#include "hote/processus.hpp"

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote::processus {

void lancer_detache(const std::vector<std::string>& commande) {
  AvecGil gil;
  Objet subprocess = interne::importer("subprocess");
  Objet popen = interne::attribut(subprocess.pointeur(), "Popen");
  Objet neant = interne::attribut(subprocess.pointeur(), "DEVNULL");
  Objet arguments = interne::verifie(PyList_New(0));
  for (const std::string& morceau : commande) {
    Objet texte = interne::texte_python(morceau);
    if (PyList_Append(arguments.pointeur(), texte.pointeur()) < 0) interne::lever_erreur_courante();
  }
  Objet positionnels = interne::verifie(PyTuple_Pack(1, arguments.pointeur()));
  Objet nommes = interne::verifie(Py_BuildValue(
      "{s:O,s:O,s:O,s:O,s:O}", "stdin", neant.pointeur(), "stdout", neant.pointeur(), "stderr",
      neant.pointeur(), "close_fds", Py_True, "start_new_session", Py_True));
  // The Popen object is dropped: `subprocess` reaps the child when it ends.
  interne::verifie(PyObject_Call(popen.pointeur(), positionnels.pointeur(), nommes.pointeur()));
}

void lancer_avec_drapeaux(const std::vector<std::string>& commande, std::uint32_t drapeaux) {
  AvecGil gil;
  Objet subprocess = interne::importer("subprocess");
  Objet popen = interne::attribut(subprocess.pointeur(), "Popen");
  Objet arguments = interne::verifie(PyList_New(0));
  for (const std::string& morceau : commande) {
    Objet texte = interne::texte_python(morceau);
    if (PyList_Append(arguments.pointeur(), texte.pointeur()) < 0) interne::lever_erreur_courante();
  }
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
