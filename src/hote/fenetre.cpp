#include "hote/fenetre.hpp"

#include "hote/interne.hpp"

namespace hote {

namespace {

int entier(const Objet& valeur) {
  const long resultat = PyLong_AsLong(valeur.pointeur());
  if (resultat == -1 && PyErr_Occurred()) interne::lever_erreur_courante();
  return static_cast<int>(resultat);
}

}  // namespace

Fenetre::Fenetre(Objet fenetre) : fenetre_(std::move(fenetre)) {}

void Fenetre::evaluer_js(const std::string& script) const {
  AvecGil gil;
  Objet texte = interne::texte_python(script);
  interne::verifie(
      PyObject_CallMethod(fenetre_.pointeur(), "evaluate_js", "(O)", texte.pointeur()));
}

bool Fenetre::attendre_chargement(double secondes) const {
  AvecGil gil;
  Objet evenements = interne::attribut(fenetre_.pointeur(), "events");
  Objet charge = interne::attribut(evenements.pointeur(), "loaded");
  Objet venu = interne::verifie(PyObject_CallMethod(charge.pointeur(), "wait", "(d)", secondes));
  const int vrai = PyObject_IsTrue(venu.pointeur());
  if (vrai < 0) interne::lever_erreur_courante();
  return vrai == 1;
}

int Fenetre::largeur() const {
  AvecGil gil;
  return entier(interne::attribut(fenetre_.pointeur(), "width"));
}

int Fenetre::hauteur() const {
  AvecGil gil;
  return entier(interne::attribut(fenetre_.pointeur(), "height"));
}

void Fenetre::redimensionner(int largeur, int hauteur) const {
  AvecGil gil;
  interne::verifie(PyObject_CallMethod(fenetre_.pointeur(), "resize", "(ii)", largeur, hauteur));
}

}  // namespace hote
