/*
 * Draws random bytes from Python's os.urandom and hands them back as a C++ string.
 */
#include "hote/hasard.hpp"

#include "hote/interne.hpp"

namespace hote::hasard {

std::string octets(std::size_t nombre) {
  AvecGil gil;
  Objet os = interne::importer("os");
  Objet resultat = interne::verifie(
      PyObject_CallMethod(os.pointeur(), "urandom", "n", static_cast<Py_ssize_t>(nombre)));
  char* donnees = nullptr;
  Py_ssize_t taille = 0;
  if (PyBytes_AsStringAndSize(resultat.pointeur(), &donnees, &taille) < 0)
    interne::lever_erreur_courante();
  // Copied with its length, so zero bytes are kept, before resultat lets go of the buffer.
  return std::string(donnees, static_cast<std::size_t>(taille));
}

}  // namespace hote::hasard
