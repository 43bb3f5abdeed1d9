/*
 * Computes SHA-1 digests through Python's hashlib, under the GIL.
 */
#include "hote/hashlib.hpp"

#include "hote/interne.hpp"

namespace hote::hashlib {

std::string sha1_hex(std::string_view octets) {
  AvecGil gil;
  Objet module = interne::importer("hashlib");
  // hashlib takes bytes, not str; the explicit length keeps embedded zero bytes in the digest.
  Objet donnees = interne::verifie(
      PyBytes_FromStringAndSize(octets.data(), static_cast<Py_ssize_t>(octets.size())));
  Objet empreinte =
      interne::verifie(PyObject_CallMethod(module.pointeur(), "sha1", "O", donnees.pointeur()));
  Objet hexa = interne::verifie(PyObject_CallMethod(empreinte.pointeur(), "hexdigest", nullptr));
  return interne::texte_cpp(hexa.pointeur());
}

}  // namespace hote::hashlib
