/*
 * Walks a presentation through the package's objects and copies it into plain C++ structures. lire
 * takes the GIL once for the whole walk, and the helpers count on it being held. Slides, shapes,
 * table rows and cells all go through parcourir. The result holds no interpreter object, so it can
 * be used later without the GIL; an error at any depth throws and drops what was read so far.
 */
#include "hote/pptx.hpp"

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote::pptx {
namespace {

bool vrai(PyObject* objet, const char* nom) {
  // A shape that does not offer the property has none of it.
  Objet valeur = Objet::prendre(PyObject_GetAttrString(objet, nom));
  if (valeur.vide()) {
    // Only a missing attribute counts as false; an exception of another class, raised while the
    // property computes its value, goes up.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) interne::lever_erreur_courante();
    PyErr_Clear();
    return false;
  }
  const int oui = PyObject_IsTrue(valeur.pointeur());
  if (oui < 0) interne::lever_erreur_courante();
  return oui == 1;
}

std::string texte_de(PyObject* objet) {
  // A `text` that is not a str, such as None, gives an empty string; a missing attribute throws.
  Objet texte = interne::attribut(objet, "text");
  return PyUnicode_Check(texte.pointeur()) ? interne::texte_cpp(texte.pointeur()) : std::string();
}

/// Calls `faire` with each item of an iterable attribute.
template <class Faire>
void parcourir(PyObject* objet, const char* nom, Faire&& faire) {
  Objet collection = interne::attribut(objet, nom);
  Objet iterateur = interne::verifie(PyObject_GetIter(collection.pointeur()));
  while (PyObject* element = PyIter_Next(iterateur.pointeur())) {
    // PyIter_Next returns a new reference; this releases it even when `faire` throws.
    Objet garde = Objet::prendre(element);
    faire(element);
  }
  // A null from PyIter_Next means either the end or a failure, and only the pending error tells
  // them apart.
  if (PyErr_Occurred()) interne::lever_erreur_courante();
}

Forme forme(PyObject* forme_python, const Objet& titre) {
  Forme resultat;
  if (titre.pointeur() != Py_None) {
    const int egal = PyObject_RichCompareBool(forme_python, titre.pointeur(), Py_EQ);
    if (egal < 0) interne::lever_erreur_courante();
    resultat.est_titre = egal == 1;
  }
  // A shape with neither property keeps the genre `autre`, with its text and table empty.
  if (vrai(forme_python, "has_text_frame")) {
    resultat.genre = Forme::Genre::texte;
    Objet cadre = interne::attribut(forme_python, "text_frame");
    resultat.texte = texte_de(cadre.pointeur());
  } else if (vrai(forme_python, "has_table")) {
    resultat.genre = Forme::Genre::tableau;
    Objet tableau = interne::attribut(forme_python, "table");
    parcourir(tableau.pointeur(), "rows", [&](PyObject* rangee) {
      // The reference stays valid because the outer vector grows only once this row's cells are
      // done. Two rows of three cells give two vectors of three strings.
      auto& cellules = resultat.tableau.emplace_back();
      parcourir(rangee, "cells", [&](PyObject* cellule) { cellules.push_back(texte_de(cellule)); });
    });
  }
  return resultat;
}

Diapositive diapositive(PyObject* diapositive_python) {
  Diapositive resultat;
  Objet formes = interne::attribut(diapositive_python, "shapes");
  Objet titre = interne::attribut(formes.pointeur(), "title");
  // A title placeholder without text gives an empty string, while a slide without one leaves the
  // optional unset.
  if (titre.pointeur() != Py_None) resultat.titre = texte_de(titre.pointeur());
  parcourir(diapositive_python, "shapes",
            [&](PyObject* f) { resultat.formes.push_back(forme(f, titre)); });
  // Asked before `notes_slide`, because python-pptx creates a notes slide when that property is
  // read and there is none.
  if (vrai(diapositive_python, "has_notes_slide")) {
    Objet notes = interne::attribut(diapositive_python, "notes_slide");
    Objet cadre = interne::attribut(notes.pointeur(), "notes_text_frame");
    if (cadre.pointeur() != Py_None) resultat.notes = texte_de(cadre.pointeur());
  }
  return resultat;
}

}  // namespace

std::vector<Diapositive> lire(const std::filesystem::path& chemin) {
  AvecGil gil;
  Objet module = interne::importer("pptx");
  Objet texte = interne::texte_python(socle::texte_du_chemin(chemin));
  Objet presentation = interne::verifie(
      PyObject_CallMethod(module.pointeur(), "Presentation", "(O)", texte.pointeur()));
  std::vector<Diapositive> resultat;
  parcourir(presentation.pointeur(), "slides",
            [&](PyObject* d) { resultat.push_back(diapositive(d)); });
  return resultat;
}

}  // namespace hote::pptx
