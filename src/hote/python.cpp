/*
 * Holds the ownership and error rules of the bindings. An Objet owns one reference and takes the
 * GIL only when it changes a count. Functions of interne pass new references through verifie,
 * which wraps them or turns the pending interpreter exception into an ErreurPython. Text crosses
 * through texte_python and texte_cpp, which replace what cannot be converted.
 */
#include "hote/interne.hpp"

#include <utility>

#include "socle/texte.hpp"

namespace hote {

// Changes no count, so it needs no GIL; null gives an empty Objet.
Objet Objet::prendre(PyObjet* nouveau) {
  Objet objet;
  objet.objet_ = nouveau;
  return objet;
}

Objet Objet::emprunter(PyObjet* emprunte) {
  if (emprunte != nullptr) {
    AvecGil gil;
    Py_INCREF(emprunte);
  }
  return prendre(emprunte);
}

Objet::Objet(const Objet& autre) : objet_(autre.objet_) {
  if (objet_ != nullptr) {
    AvecGil gil;
    Py_INCREF(objet_);
  }
}

Objet::Objet(Objet&& autre) noexcept : objet_(std::exchange(autre.objet_, nullptr)) {}

// The parameter leaves with the old reference and releases it when destroyed, so self-assignment
// works too.
Objet& Objet::operator=(Objet autre) noexcept {
  std::swap(objet_, autre.objet_);
  return *this;
}

Objet::~Objet() {
  // During shutdown the reference is left unreleased, since a thread that asks for the GIL then
  // may hang or be ended.
  if (objet_ == nullptr || interpreteur_en_arret()) return;
  AvecGil gil;
  Py_DECREF(objet_);
}

PyObjet* Objet::lacher() {
  return std::exchange(objet_, nullptr);
}

ErreurPython::ErreurPython(Objet exception, std::string classe, std::string message)
    : std::runtime_error(std::move(message)),
      exception_(std::move(exception)),
      classe_(std::move(classe)) {}

bool ErreurPython::du_systeme() const {
  AvecGil gil;
  // Subclasses match too, so FileNotFoundError gives true.
  return PyErr_GivenExceptionMatches(exception_.pointeur(), PyExc_OSError) != 0;
}

AvecGil::AvecGil() : etat_(static_cast<int>(PyGILState_Ensure())) {}
AvecGil::~AvecGil() {
  PyGILState_Release(static_cast<PyGILState_STATE>(etat_));
}

SansGil::SansGil() {
  // Without the GIL nothing is saved and the destructor does nothing, so these scopes may nest.
  if (PyGILState_Check()) sauvegarde_ = PyEval_SaveThread();
}
SansGil::~SansGil() {
  if (sauvegarde_ != nullptr) PyEval_RestoreThread(static_cast<PyThreadState*>(sauvegarde_));
}

bool interpreteur_en_arret() {
  return Py_IsFinalizing() != 0;
}

namespace interne {

ExceptionGardee::ExceptionGardee() : exception_(PyErr_GetRaisedException()) {}

ExceptionGardee::~ExceptionGardee() {
  // An error raised during the scope gives way to the saved one; if none was saved, the indicator
  // ends up clear.
  if (PyErr_Occurred() != nullptr) PyErr_Clear();
  PyErr_SetRaisedException(exception_);
}

void lever_erreur_courante() {
  // Takes the exception and clears the indicator, so the interpreter can be called again below.
  PyObject* exception = PyErr_GetRaisedException();
  if (exception == nullptr) throw std::runtime_error("erreur de l'interpréteur sans exception");
  Objet objet = Objet::prendre(exception);
  std::string classe = Py_TYPE(exception)->tp_name;
  // The type's name may carry its module: "paquet.Erreur" becomes "Erreur", while "ValueError" has
  // no dot and stays whole.
  if (const auto point = classe.rfind('.'); point != std::string::npos)
    classe = classe.substr(point + 1);
  std::string message = representation(exception);
  throw ErreurPython(std::move(objet), std::move(classe), std::move(message));
}

Objet verifie(PyObject* objet) {
  if (objet == nullptr) lever_erreur_courante();
  return Objet::prendre(objet);
}

Objet texte_python(std::string_view utf8) {
  return verifie(
      PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace"));
}

std::string texte_cpp(PyObject* objet) {
  Py_ssize_t taille = 0;
  // The explicit size keeps null characters inside the text.
  if (const char* utf8 = PyUnicode_AsUTF8AndSize(objet, &taille))
    return std::string(utf8, static_cast<std::size_t>(taille));
  PyErr_Clear();
  // Lone surrogates cannot be UTF-8: take the text point by point.
  if (!PyUnicode_Check(objet)) return {};
  std::string sortie;
  const Py_ssize_t n = PyUnicode_GetLength(objet);
  for (Py_ssize_t i = 0; i < n; ++i) {
    const Py_UCS4 point = PyUnicode_ReadChar(objet, i);
    // A surrogate standing alone, such as U+D83D, becomes U+FFFD; U+20AC passes unchanged.
    socle::ajouter_utf8(sortie, point >= 0xD800 && point < 0xE000 ? 0xFFFD : point);
  }
  return sortie;
}

std::string representation(PyObject* objet) {
  PyObject* texte = PyObject_Str(objet);
  if (texte == nullptr) {
    // A failing `__str__` gives an empty message, so that reporting one error does not raise
    // another.
    PyErr_Clear();
    return {};
  }
  Objet garde = Objet::prendre(texte);
  return texte_cpp(texte);
}

Objet importer(const char* module) {
  return verifie(PyImport_ImportModule(module));
}

Objet attribut(PyObject* objet, const char* nom) {
  return verifie(PyObject_GetAttrString(objet, nom));
}

}  // namespace interne
}  // namespace hote
