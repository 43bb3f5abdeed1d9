/*
 * Keeps one PdfReader alive in lecteur_ and turns its answers into C++ values. Each public method
 * takes the GIL itself and asks the reader anew, so nothing is cached on this side. The
 * constructor quiets the package's logger before it opens the file, since opening may already log.
 * Both text methods go through page and texte_ou_vide and differ only in the arguments given to
 * extract_text.
 */
#include "hote/pypdf.hpp"

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote::pypdf {
namespace {

// The caller must hold the GIL. An index just past the last page is refused by the sequence, and
// verifie throws that as ErreurPython.
Objet page(const Objet& lecteur, std::size_t index) {
  Objet pages = interne::attribut(lecteur.pointeur(), "pages");
  return interne::verifie(PySequence_GetItem(pages.pointeur(), static_cast<Py_ssize_t>(index)));
}

std::string texte_ou_vide(const Objet& resultat) {
  return PyUnicode_Check(resultat.pointeur()) ? interne::texte_cpp(resultat.pointeur())
                                              : std::string();
}

/// The package logs what it mended in a damaged file, a line per font or object; with no
/// handler of its own, the interpreter would print each on standard error.
void taire_le_journal() {
  static bool fait = false;  // under the GIL
  if (fait) return;
  Objet logging = interne::importer("logging");
  Objet journal =
      interne::verifie(PyObject_CallMethod(logging.pointeur(), "getLogger", "s", "pypdf"));
  // Both settings are needed: without propagation records no longer reach the root logger's
  // handlers, and with no handler at all `logging` would fall back to its last resort, which
  // prints warnings on standard error.
  Objet muet = interne::verifie(PyObject_CallMethod(logging.pointeur(), "NullHandler", nullptr));
  interne::verifie(PyObject_CallMethod(journal.pointeur(), "addHandler", "O", muet.pointeur()));
  if (PyObject_SetAttrString(journal.pointeur(), "propagate", Py_False) != 0)
    interne::lever_erreur_courante();
  // Set last, so that a step that throws leaves it false and the next Lecteur tries again.
  fait = true;
}

}  // namespace

Lecteur::Lecteur(const std::filesystem::path& chemin) {
  AvecGil gil;
  Objet module = interne::importer("pypdf");
  taire_le_journal();
  Objet texte = interne::texte_python(socle::texte_du_chemin(chemin));
  lecteur_ = interne::verifie(
      PyObject_CallMethod(module.pointeur(), "PdfReader", "(O)", texte.pointeur()));
}

bool Lecteur::chiffre() const {
  AvecGil gil;
  Objet valeur = interne::attribut(lecteur_.pointeur(), "is_encrypted");
  const int vrai = PyObject_IsTrue(valeur.pointeur());
  if (vrai < 0) interne::lever_erreur_courante();
  return vrai == 1;
}

bool Lecteur::dechiffrer(std::string_view mot_de_passe) {
  AvecGil gil;
  Objet texte = interne::texte_python(mot_de_passe);
  // A PasswordType: NOT_DECRYPTED is 0.
  Objet type = interne::verifie(
      PyObject_CallMethod(lecteur_.pointeur(), "decrypt", "(O)", texte.pointeur()));
  // The user password (1) and the owner password (2) both count as true.
  const int ouvert = PyObject_IsTrue(type.pointeur());
  if (ouvert < 0) interne::lever_erreur_courante();
  return ouvert == 1;
}

std::size_t Lecteur::pages() const {
  AvecGil gil;
  Objet pages = interne::attribut(lecteur_.pointeur(), "pages");
  const Py_ssize_t nombre = PyObject_Length(pages.pointeur());
  // Tested before the cast, which would turn the -1 of a failure into the largest size_t.
  if (nombre < 0) interne::lever_erreur_courante();
  return static_cast<std::size_t>(nombre);
}

std::string Lecteur::texte_mis_en_page(std::size_t index) const {
  AvecGil gil;
  Objet p = page(lecteur_, index);
  Objet methode = interne::attribut(p.pointeur(), "extract_text");
  // PyObject_Call wants a tuple of positional arguments even when there are none; the mode goes by
  // keyword.
  Objet vide = interne::verifie(PyTuple_New(0));
  Objet nommes = interne::verifie(Py_BuildValue("{s:s}", "extraction_mode", "layout"));
  return texte_ou_vide(
      interne::verifie(PyObject_Call(methode.pointeur(), vide.pointeur(), nommes.pointeur())));
}

std::string Lecteur::texte_brut(std::size_t index) const {
  AvecGil gil;
  Objet p = page(lecteur_, index);
  return texte_ou_vide(
      interne::verifie(PyObject_CallMethod(p.pointeur(), "extract_text", nullptr)));
}

}  // namespace hote::pypdf
