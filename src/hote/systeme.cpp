/*
 * Reads the version of the operating system through the interpreter, each function holding the GIL
 * until its result is a C++ string.
 */
#include "hote/systeme.hpp"

#include <fmt/format.h>

#include "hote/interne.hpp"

namespace hote {
namespace {

long entier(PyObject* objet, const char* nom) {
  Objet valeur = interne::attribut(objet, nom);
  const long resultat = PyLong_AsLong(valeur.pointeur());
  // -1 is both a possible value and the mark of a failed conversion; only the pending Python error
  // tells them apart.
  if (resultat == -1 && PyErr_Occurred() != nullptr) interne::lever_erreur_courante();
  return resultat;
}

}  // namespace

std::string version_windows() {
  AvecGil gil;
  Objet sys = interne::importer("sys");
  Objet version =
      interne::verifie(PyObject_CallMethod(sys.pointeur(), "getwindowsversion", nullptr));
  return fmt::format("{}.{}.{}", entier(version.pointeur(), "major"),
                     entier(version.pointeur(), "minor"), entier(version.pointeur(), "build"));
}

std::string version_noyau() {
  AvecGil gil;
  Objet platform = interne::importer("platform");
  Objet version = interne::verifie(PyObject_CallMethod(platform.pointeur(), "release", nullptr));
  return interne::texte_cpp(version.pointeur());
}

}  // namespace hote
