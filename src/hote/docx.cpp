/*
 * Reads a Word document through python-docx and returns the paragraphs and tables of its body as
 * C++ values, in document order. corps walks the children of the body's XML element, because the
 * library's separate lists of paragraphs and tables would lose their relative order. Each child
 * kept is wrapped in its python-docx class, then read by paragraphe or tableau. The helpers take
 * no GIL themselves and rely on the one corps holds.
 */
#include "hote/docx.hpp"

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace hote::docx {
namespace {

std::string texte_de(PyObject* objet) {
  Objet texte = interne::attribut(objet, "text");
  return PyUnicode_Check(texte.pointeur()) ? interne::texte_cpp(texte.pointeur()) : std::string();
}

// python-docx objects take their XML element and a parent; through the document as parent, a
// paragraph can look up its style.
Objet construire(const Objet& classe, PyObject* element, const Objet& document) {
  return interne::verifie(
      PyObject_CallFunctionObjArgs(classe.pointeur(), element, document.pointeur(), nullptr));
}

// The style stays empty when the paragraph has none or its name is not a text.
Paragraphe paragraphe(const Objet& paragraphe_python) {
  Paragraphe resultat{texte_de(paragraphe_python.pointeur()), {}};
  Objet style = interne::attribut(paragraphe_python.pointeur(), "style");
  if (style.pointeur() != Py_None) {
    Objet nom = interne::attribut(style.pointeur(), "name");
    if (PyUnicode_Check(nom.pointeur())) resultat.style = interne::texte_cpp(nom.pointeur());
  }
  return resultat;
}

// One list of texts per row. python-docx repeats a merged cell for each column it spans: in a
// three-column row whose first cell covers two, its text comes twice.
Tableau tableau(const Objet& tableau_python) {
  Tableau resultat;
  Objet rangees = interne::attribut(tableau_python.pointeur(), "rows");
  Objet iterateur = interne::verifie(PyObject_GetIter(rangees.pointeur()));
  while (PyObject* rangee = PyIter_Next(iterateur.pointeur())) {
    // Owns the new reference from PyIter_Next, so the row is released even if a read below throws.
    Objet garde = Objet::prendre(rangee);
    Objet cellules = interne::attribut(rangee, "cells");
    Objet suite = interne::verifie(PySequence_Fast(cellules.pointeur(), "cells"));
    auto& textes = resultat.emplace_back();
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(suite.pointeur());
    for (Py_ssize_t k = 0; k < n; ++k)
      textes.push_back(texte_de(PySequence_Fast_GET_ITEM(suite.pointeur(), k)));
  }
  // The loop also stops when the iterator fails; without this test a partial table would pass for
  // a whole one.
  if (PyErr_Occurred()) interne::lever_erreur_courante();
  return resultat;
}

}  // namespace

std::vector<Element> corps(const std::filesystem::path& chemin) {
  AvecGil gil;
  Objet module = interne::importer("docx");
  Objet classe_tableau = interne::attribut(interne::importer("docx.table").pointeur(), "Table");
  Objet classe_paragraphe =
      interne::attribut(interne::importer("docx.text.paragraph").pointeur(), "Paragraph");
  Objet texte = interne::texte_python(socle::texte_du_chemin(chemin));
  Objet document =
      interne::verifie(PyObject_CallMethod(module.pointeur(), "Document", "(O)", texte.pointeur()));
  Objet element = interne::attribut(document.pointeur(), "element");
  Objet body = interne::attribut(element.pointeur(), "body");
  Objet enfants = interne::verifie(PyObject_CallMethod(body.pointeur(), "iterchildren", nullptr));
  Objet iterateur = interne::verifie(PyObject_GetIter(enfants.pointeur()));
  std::vector<Element> resultat;
  while (PyObject* enfant = PyIter_Next(iterateur.pointeur())) {
    Objet garde = Objet::prendre(enfant);
    Objet balise = interne::attribut(enfant, "tag");
    // Comments and processing instructions have a function for a tag.
    if (!PyUnicode_Check(balise.pointeur())) continue;
    const std::string nom = interne::texte_cpp(balise.pointeur());
    // lxml writes a tag as "{namespace}p"; the brace makes the whole local name match, so "}sp" is
    // not taken for a paragraph. Children with other tags, such as section properties, are passed
    // over.
    if (socle::finit_par(nom, "}p"))
      resultat.emplace_back(paragraphe(construire(classe_paragraphe, enfant, document)));
    else if (socle::finit_par(nom, "}tbl"))
      resultat.emplace_back(tableau(construire(classe_tableau, enfant, document)));
  }
  if (PyErr_Occurred()) interne::lever_erreur_courante();
  return resultat;
}

}  // namespace hote::docx
