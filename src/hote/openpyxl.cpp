/*
 * Reads the worksheets of an Excel file into C++ values. `lire` opens the workbook, puts it under
 * a guard that closes it, and passes each sheet in turn to `feuille`, which pulls rows one by one
 * up to the limit. The GIL is held from the opening to the closing, and an error in one sheet
 * abandons the whole reading.
 */
#include "hote/openpyxl.hpp"

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote::openpyxl {
namespace {

/// Closes the workbook however the reading ends.
class Classeur {
 public:
  explicit Classeur(Objet classeur) : classeur_(std::move(classeur)) {}
  // May run while an error is being thrown, so the pending Python exception is set aside during
  // the call. A failure of `close` is dropped, since a destructor mustn't throw. The GIL must be
  // held: in `lire` the guard is declared after `gil` and so destroyed before it.
  ~Classeur() {
    interne::ExceptionGardee garde;
    Objet resultat = Objet::prendre(PyObject_CallMethod(classeur_.pointeur(), "close", nullptr));
    if (resultat.vide()) PyErr_Clear();
  }
  // A copy would close the same workbook twice.
  Classeur(const Classeur&) = delete;
  Classeur& operator=(const Classeur&) = delete;
  PyObject* pointeur() const { return classeur_.pointeur(); }

 private:
  Objet classeur_;
};

Feuille feuille(PyObject* feuille_python, std::size_t rangees_max) {
  Feuille resultat;
  Objet titre = interne::attribut(feuille_python, "title");
  resultat.titre = interne::texte_cpp(titre.pointeur());
  // A stated dimension of A1:XFD1048576 would make every row 16384 cells wide.
  interne::verifie(PyObject_CallMethod(feuille_python, "reset_dimensions", nullptr));
  Objet methode = interne::attribut(feuille_python, "iter_rows");
  Objet vide = interne::verifie(PyTuple_New(0));
  Objet nommes = interne::verifie(Py_BuildValue("{s:O}", "values_only", Py_True));
  Objet rangees =
      interne::verifie(PyObject_Call(methode.pointeur(), vide.pointeur(), nommes.pointeur()));
  Objet iterateur = interne::verifie(PyObject_GetIter(rangees.pointeur()));
  // The limit is tested before a row is requested: with `rangees_max` at 2 the iterator is
  // advanced twice, with 0 not at all.
  while (resultat.rangees.size() < rangees_max) {
    PyObject* rangee = PyIter_Next(iterateur.pointeur());
    if (rangee == nullptr) break;
    Objet garde = Objet::prendre(rangee);
    // Gives indexed access to the row; its items are borrowed, which holds while `suite` lives.
    Objet suite = interne::verifie(PySequence_Fast(rangee, "row"));
    // Added before the cells are looked at, so a row without values still takes its place and the
    // later ones don't shift up.
    auto& valeurs = resultat.rangees.emplace_back();
    // Cells without a value at the end of a row (formatting only) are not kept.
    Py_ssize_t n = PySequence_Fast_GET_SIZE(suite.pointeur());
    while (n > 0 && PySequence_Fast_GET_ITEM(suite.pointeur(), n - 1) == Py_None) --n;
    // For a row (1, None, "x", None, None), `n` has gone from 5 to 3: the None between two values
    // stays, so columns keep their positions.
    valeurs.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t k = 0; k < n; ++k)
      valeurs.push_back(valeur_de(PySequence_Fast_GET_ITEM(suite.pointeur(), k)));
  }
  // The loop also ends when the iterator fails, and only the error indicator shows it.
  if (PyErr_Occurred()) interne::lever_erreur_courante();
  // Closes the sheet's stream inside the archive.
  Objet fermer = Objet::prendre(PyObject_CallMethod(iterateur.pointeur(), "close", nullptr));
  // The rows are already copied, so a failed close doesn't cost the result.
  if (fermer.vide()) PyErr_Clear();
  return resultat;
}

}  // namespace

std::vector<Feuille> lire(const std::filesystem::path& chemin, std::size_t rangees_max) {
  AvecGil gil;
  Objet module = interne::importer("openpyxl");
  Objet charger = interne::attribut(module.pointeur(), "load_workbook");
  Objet texte = interne::texte_python(socle::texte_du_chemin(chemin));
  Objet positionnels = interne::verifie(PyTuple_Pack(1, texte.pointeur()));
  Objet nommes =
      interne::verifie(Py_BuildValue("{s:O,s:O}", "read_only", Py_True, "data_only", Py_True));
  // From here on, a throw while reading the sheets still closes the file.
  Classeur classeur(interne::verifie(
      PyObject_Call(charger.pointeur(), positionnels.pointeur(), nommes.pointeur())));
  Objet feuilles = interne::attribut(classeur.pointeur(), "worksheets");
  Objet suite = interne::verifie(PySequence_Fast(feuilles.pointeur(), "worksheets"));
  std::vector<Feuille> resultat;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(suite.pointeur());
  for (Py_ssize_t k = 0; k < n; ++k)
    resultat.push_back(feuille(PySequence_Fast_GET_ITEM(suite.pointeur(), k), rangees_max));
  return resultat;
}

}  // namespace hote::openpyxl
