#include "hote/libc.hpp"

#include "hote/interne.hpp"

namespace hote::libc {
namespace {

// `malloc_trim` of the C library that the process already runs on (none is loaded for it),
// typed `int (size_t)`. Looked up once and kept for the process; the GIL guards it. Not a
// function-local static: its initialiser runs the interpreter, which may hand the GIL to a
// thread that would then wait on the initialiser's guard.
Objet* rogner = nullptr;

Objet chercher_rogner() {
  Objet ctypes = interne::importer("ctypes");
  Objet processus =
      interne::verifie(PyObject_CallMethod(ctypes.pointeur(), "CDLL", "(O)", Py_None));
  Objet fonction = interne::attribut(processus.pointeur(), "malloc_trim");
  Objet taille = interne::attribut(ctypes.pointeur(), "c_size_t");
  Objet types = interne::verifie(Py_BuildValue("[O]", taille.pointeur()));
  if (PyObject_SetAttrString(fonction.pointeur(), "argtypes", types.pointeur()) < 0)
    interne::lever_erreur_courante();
  Objet entier = interne::attribut(ctypes.pointeur(), "c_int");
  if (PyObject_SetAttrString(fonction.pointeur(), "restype", entier.pointeur()) < 0)
    interne::lever_erreur_courante();
  return fonction;
}

}  // namespace

bool rendre_pages_libres() {
  AvecGil gil;
  if (rogner == nullptr) {
    Objet fonction = chercher_rogner();
    if (rogner == nullptr)
      rogner = new Objet(std::move(fonction));  // another may have been quicker
  }
  Objet rendu = interne::verifie(PyObject_CallFunction(rogner->pointeur(), "(n)", Py_ssize_t{0}));
  const long vrai = PyLong_AsLong(rendu.pointeur());
  if (vrai == -1 && PyErr_Occurred()) interne::lever_erreur_courante();
  return vrai == 1;
}

}  // namespace hote::libc
