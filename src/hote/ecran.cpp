#include "hote/ecran.hpp"

#include "hote/interne.hpp"

namespace hote::ecran {

namespace {

Objet gdk() {
  Objet gi = interne::importer("gi");
  interne::verifie(PyObject_CallMethod(gi.pointeur(), "require_version", "ss", "Gdk", "3.0"));
  return interne::importer("gi.repository.Gdk");
}

int entier(PyObject* objet, const char* nom) {
  Objet valeur = interne::attribut(objet, nom);
  const long resultat = PyLong_AsLong(valeur.pointeur());
  if (resultat == -1 && PyErr_Occurred()) interne::lever_erreur_courante();
  return static_cast<int>(resultat);
}

Rectangle rectangle(PyObject* moniteur, const char* methode) {
  Objet r = interne::verifie(PyObject_CallMethod(moniteur, methode, nullptr));
  return {entier(r.pointeur(), "x"), entier(r.pointeur(), "y"), entier(r.pointeur(), "width"),
          entier(r.pointeur(), "height")};
}

}  // namespace

std::optional<Moniteur> moniteur_principal() {
  AvecGil gil;
  Objet module = gdk();
  Objet classe = interne::attribut(module.pointeur(), "Display");
  Objet affichage =
      interne::verifie(PyObject_CallMethod(classe.pointeur(), "get_default", nullptr));
  if (affichage.pointeur() == Py_None) return std::nullopt;
  Objet moniteur =
      interne::verifie(PyObject_CallMethod(affichage.pointeur(), "get_primary_monitor", nullptr));
  if (moniteur.pointeur() == Py_None)
    moniteur = interne::verifie(PyObject_CallMethod(affichage.pointeur(), "get_monitor", "(i)", 0));
  if (moniteur.pointeur() == Py_None) return std::nullopt;
  return Moniteur{rectangle(moniteur.pointeur(), "get_geometry"),
                  rectangle(moniteur.pointeur(), "get_workarea")};
}

}  // namespace hote::ecran
