/*
 * Copies audio samples into a numpy array and back, so that neither side depends on the other's
 * memory. Both directions take the GIL themselves and work in float32.
 */
#include "hote/numpy.hpp"

#include <cstring>

#include "hote/interne.hpp"

namespace hote::numpy {

Objet tableau(std::span<const float> echantillons) {
  AvecGil gil;
  Objet np = interne::importer("numpy");
  // `frombuffer` shares this memory instead of copying it, and the array keeps the bytearray
  // alive. A bytes object would make the array read-only.
  Objet octets = interne::verifie(
      PyByteArray_FromStringAndSize(reinterpret_cast<const char*>(echantillons.data()),
                                    static_cast<Py_ssize_t>(echantillons.size_bytes())));
  Objet frombuffer = interne::attribut(np.pointeur(), "frombuffer");
  Objet float32 = interne::attribut(np.pointeur(), "float32");
  return interne::verifie(PyObject_CallFunctionObjArgs(frombuffer.pointeur(), octets.pointeur(),
                                                       float32.pointeur(), nullptr));
}

std::vector<float> echantillons(const Objet& tableau) {
  AvecGil gil;
  Objet np = interne::importer("numpy");
  Objet converti = interne::verifie(
      PyObject_CallMethod(np.pointeur(), "asarray", "Os", tableau.pointeur(), "float32"));
  Objet dimensions = interne::attribut(converti.pointeur(), "ndim");
  // The index built here is `[:, 0]`: an array of shape (4, 2) gives the 4 values of its first
  // column.
  if (PyLong_AsLong(dimensions.pointeur()) == 2) {
    Objet tranche = interne::verifie(PySlice_New(nullptr, nullptr, nullptr));
    Objet index = interne::verifie(Py_BuildValue("(Oi)", tranche.pointeur(), 0));
    converti = interne::verifie(PyObject_GetItem(converti.pointeur(), index.pointeur()));
  }
  // A column taken from a two-column array has its float32 values 8 bytes apart; they must be
  // adjacent for the single memcpy below.
  Objet contigu = interne::verifie(
      PyObject_CallMethod(np.pointeur(), "ascontiguousarray", "O", converti.pointeur()));
  Py_buffer vue;
  if (PyObject_GetBuffer(contigu.pointeur(), &vue, PyBUF_C_CONTIGUOUS) < 0)
    interne::lever_erreur_courante();
  // `vue.len` counts bytes: 16 bytes make 4 floats.
  std::vector<float> sortie(static_cast<std::size_t>(vue.len) / sizeof(float));
  std::memcpy(sortie.data(), vue.buf, sortie.size() * sizeof(float));
  PyBuffer_Release(&vue);
  return sortie;
}

}  // namespace hote::numpy
