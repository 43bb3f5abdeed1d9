#include "hote/environnement.hpp"

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote::environnement {

namespace {

std::filesystem::path chemin_de(PyObject* chemin) {
  Objet texte = interne::verifie(PyOS_FSPath(chemin));
  return socle::chemin(interne::texte_cpp(texte.pointeur()));
}

}  // namespace

std::optional<std::string> variable(std::string_view nom) {
  AvecGil gil;
  Objet os = interne::importer("os");
  Objet environ = interne::attribut(os.pointeur(), "environ");
  Objet cle = interne::texte_python(nom);
  Objet valeur =
      interne::verifie(PyObject_CallMethod(environ.pointeur(), "get", "(O)", cle.pointeur()));
  if (valeur.pointeur() == Py_None) return std::nullopt;
  return interne::texte_cpp(valeur.pointeur());
}

void fixer_variable(std::string_view nom, const std::optional<std::string>& valeur) {
  AvecGil gil;
  Objet os = interne::importer("os");
  Objet environ = interne::attribut(os.pointeur(), "environ");
  Objet cle = interne::texte_python(nom);
  if (valeur) {
    Objet texte = interne::texte_python(*valeur);
    if (PyObject_SetItem(environ.pointeur(), cle.pointeur(), texte.pointeur()) < 0)
      interne::lever_erreur_courante();
    return;
  }
  Objet resultat = interne::verifie(
      PyObject_CallMethod(environ.pointeur(), "pop", "(OO)", cle.pointeur(), Py_None));
}

std::filesystem::path dossier_personnel() {
  AvecGil gil;
  Objet pathlib = interne::importer("pathlib");
  Objet classe = interne::attribut(pathlib.pointeur(), "Path");
  Objet maison = interne::verifie(PyObject_CallMethod(classe.pointeur(), "home", nullptr));
  return chemin_de(maison.pointeur());
}

std::filesystem::path dossier_temporaire() {
  AvecGil gil;
  Objet tempfile = interne::importer("tempfile");
  Objet dossier = interne::verifie(PyObject_CallMethod(tempfile.pointeur(), "gettempdir", nullptr));
  return chemin_de(dossier.pointeur());
}

std::string identifiant_utilisateur() {
  AvecGil gil;
  Objet os = interne::importer("os");
  Objet uid = interne::verifie(PyObject_CallMethod(os.pointeur(), "getuid", nullptr));
  return interne::representation(uid.pointeur());
}

}  // namespace hote::environnement
