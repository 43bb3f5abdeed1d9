#include "hote/libc.hpp"

#include "hote/interne.hpp"

namespace hote::libc {

bool rendre_pages_libres() {
  AvecGil gil;
  Objet ctypes = interne::importer("ctypes");
  // The C library that the process already runs on: none is loaded for this.
  Objet processus =
      interne::verifie(PyObject_CallMethod(ctypes.pointeur(), "CDLL", "(O)", Py_None));
  Objet rogner = interne::attribut(processus.pointeur(), "malloc_trim");
  Objet rendu = interne::verifie(PyObject_CallFunction(rogner.pointeur(), "(i)", 0));
  const int vrai = PyObject_IsTrue(rendu.pointeur());
  if (vrai < 0) interne::lever_erreur_courante();
  return vrai == 1;
}

}  // namespace hote::libc
