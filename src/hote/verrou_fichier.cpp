/*
 * Holds an exclusive lock between processes on a file, through the interpreter's os and fcntl
 * modules. Taking it opens or creates the file, checks its owner, then tries the lock without
 * waiting: the result is an object, or nullopt when another process has the lock. The object owns
 * the descriptor, and closing it releases the lock; the file itself stays on disk.
 */
#include "hote/verrou_fichier.hpp"

#include <utility>

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote {

namespace {

long constante(PyObject* module, const char* nom) {
  Objet valeur = interne::attribut(module, nom);
  return PyLong_AsLong(valeur.pointeur());
}

void fermer(PyObject* os, int descripteur) {
  Objet resultat = Objet::prendre(PyObject_CallMethod(os, "close", "(i)", descripteur));
  if (resultat.vide()) PyErr_Clear();
}

/// Whether the open file belongs to this process's user; false when that cannot be known.
bool a_l_utilisateur(PyObject* os, int descripteur) {
  Objet etat = Objet::prendre(PyObject_CallMethod(os, "fstat", "(i)", descripteur));
  Objet uid =
      etat.vide() ? Objet() : Objet::prendre(PyObject_GetAttrString(etat.pointeur(), "st_uid"));
  Objet utilisateur =
      uid.vide() ? Objet() : Objet::prendre(PyObject_CallMethod(os, "geteuid", nullptr));
  // A failure at any step above counts as -1, so an owner that cannot be read is refused like a
  // foreign one.
  const int meme = utilisateur.vide()
                       ? -1
                       : PyObject_RichCompareBool(uid.pointeur(), utilisateur.pointeur(), Py_EQ);
  if (meme < 0) PyErr_Clear();
  return meme == 1;
}

}  // namespace

std::optional<VerrouFichier> VerrouFichier::prendre(const std::filesystem::path& fichier) {
  AvecGil gil;
  Objet os = interne::importer("os");
  Objet fcntl = interne::importer("fcntl");
  Objet errno_ = interne::importer("errno");
  long drapeaux = constante(os.pointeur(), "O_RDWR") | constante(os.pointeur(), "O_CREAT");
  if (PyObject_HasAttrString(os.pointeur(), "O_NOFOLLOW"))
    drapeaux |= constante(os.pointeur(), "O_NOFOLLOW");
  Objet nom = interne::texte_python(socle::texte_du_chemin(fichier));
  // `os.open` gives a descriptor that children do not inherit.
  Objet ouvert = interne::verifie(
      PyObject_CallMethod(os.pointeur(), "open", "Oli", nom.pointeur(), drapeaux, 0600));
  const int descripteur = static_cast<int>(PyLong_AsLong(ouvert.pointeur()));
  // In a folder that every user shares, another user may have made the file first and could
  // then hold the lock in this user's stead.
  if (!a_l_utilisateur(os.pointeur(), descripteur)) {
    // Closed before the error is set, since closing calls into Python and may clear a pending
    // error.
    fermer(os.pointeur(), descripteur);
    PyErr_Format(PyExc_PermissionError, "%U appartient à un autre utilisateur", nom.pointeur());
    interne::lever_erreur_courante();
  }
  const long mode = constante(fcntl.pointeur(), "LOCK_EX") | constante(fcntl.pointeur(), "LOCK_NB");
  // Not passed through verifie: a refusal here may simply mean that the lock is taken, which is
  // sorted out below.
  Objet verrouille =
      Objet::prendre(PyObject_CallMethod(fcntl.pointeur(), "lockf", "il", descripteur, mode));
  if (!verrouille.vide()) return VerrouFichier(descripteur);

  // Taken out of the interpreter before closing the descriptor, so that the calls below run with
  // no error pending and the original can be put back unchanged.
  PyObject* erreur = PyErr_GetRaisedException();
  Objet garde = Objet::prendre(erreur);
  fermer(os.pointeur(), descripteur);
  if (PyErr_GivenExceptionMatches(erreur, PyExc_OSError)) {
    Objet code = Objet::prendre(PyObject_GetAttrString(erreur, "errno"));
    if (code.vide()) PyErr_Clear();
    const long valeur = code.vide() ? -1 : PyLong_AsLong(code.pointeur());
    if (PyErr_Occurred()) PyErr_Clear();
    // Another process holds it: POSIX lets the system answer either of these two.
    if (valeur == constante(errno_.pointeur(), "EAGAIN") ||
        valeur == constante(errno_.pointeur(), "EACCES"))
      return std::nullopt;
  }
  PyErr_SetRaisedException(garde.lacher());
  interne::lever_erreur_courante();
}

VerrouFichier::VerrouFichier(VerrouFichier&& autre) noexcept
    : descripteur_(std::exchange(autre.descripteur_, -1)) {}

VerrouFichier& VerrouFichier::operator=(VerrouFichier&& autre) noexcept {
  // The lock this object held before passes to the other one, and is released when that one is
  // destroyed.
  std::swap(descripteur_, autre.descripteur_);
  return *this;
}

VerrouFichier::~VerrouFichier() {
  // -1 marks an object whose lock was moved away. During interpreter shutdown nothing is called
  // any more: the system closes the descriptor when the process ends, which frees the lock.
  if (descripteur_ < 0 || interpreteur_en_arret()) return;
  AvecGil gil;
  Objet os = Objet::prendre(PyImport_ImportModule("os"));
  if (os.vide()) {
    PyErr_Clear();
    return;
  }
  fermer(os.pointeur(), descripteur_);
}

}  // namespace hote
