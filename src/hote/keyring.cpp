/*
 * Hands secrets to and from the interpreter's `keyring`, calling its functions by name. Each
 * public function takes the GIL first, then the calls about an entry go through one helper, which
 * needs the GIL already held. No module, store or secret is kept here between calls.
 */
#include "hote/keyring.hpp"

#include "hote/interne.hpp"

namespace hote::keyring {
namespace {

// Whether `secret` is present picks the arity: two arguments for reading and deleting, three for
// writing. The test is on the optional and not on its length, so a zero-length secret is still
// passed on.
Objet appeler(const char* fonction, std::string_view service, std::string_view utilisateur,
              const std::optional<std::string_view>& secret = std::nullopt) {
  Objet module = interne::importer("keyring");
  Objet nom_service = interne::texte_python(service);
  Objet nom_utilisateur = interne::texte_python(utilisateur);
  if (!secret)
    return interne::verifie(PyObject_CallMethod(
        module.pointeur(), fonction, "(OO)", nom_service.pointeur(), nom_utilisateur.pointeur()));
  Objet valeur = interne::texte_python(*secret);
  return interne::verifie(PyObject_CallMethod(module.pointeur(), fonction, "(OOO)",
                                              nom_service.pointeur(), nom_utilisateur.pointeur(),
                                              valeur.pointeur()));
}

}  // namespace

void charger() {
  AvecGil gil;
  interne::importer("keyring");
}

std::string nom_du_coffre() {
  AvecGil gil;
  Objet module = interne::importer("keyring");
  Objet coffre = interne::verifie(PyObject_CallMethod(module.pointeur(), "get_keyring", nullptr));
  // Borrowed from `coffre`, which keeps its type alive until the names are read.
  auto* classe = reinterpret_cast<PyObject*>(Py_TYPE(coffre.pointeur()));
  return interne::representation(interne::attribut(classe, "__module__").pointeur()) + "." +
         interne::representation(interne::attribut(classe, "__qualname__").pointeur());
}

std::optional<std::string> lire(std::string_view service, std::string_view utilisateur) {
  AvecGil gil;
  Objet secret = appeler("get_password", service, utilisateur);
  // `get_password` gives None for an absent entry. A raised error never gets this far, since
  // `appeler` has thrown by then.
  if (!PyUnicode_Check(secret.pointeur())) return std::nullopt;
  return interne::texte_cpp(secret.pointeur());
}

void ecrire(std::string_view service, std::string_view utilisateur, std::string_view secret) {
  AvecGil gil;
  appeler("set_password", service, utilisateur, secret);
}

void effacer(std::string_view service, std::string_view utilisateur) {
  AvecGil gil;
  appeler("delete_password", service, utilisateur);
}

}  // namespace hote::keyring
