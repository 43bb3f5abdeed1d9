#include "hote/enfant.hpp"

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote {

namespace {

using interne::attribut;
using interne::importer;
using interne::verifie;

int descripteur(PyObject* fichier) {
  Objet numero = verifie(PyObject_CallMethod(fichier, "fileno", nullptr));
  const long valeur = PyLong_AsLong(numero.pointeur());
  if (valeur == -1 && PyErr_Occurred()) interne::lever_erreur_courante();
  return static_cast<int>(valeur);
}

void poser(PyObject* dictionnaire, const char* cle, PyObject* valeur) {
  if (PyDict_SetItemString(dictionnaire, cle, valeur) < 0) interne::lever_erreur_courante();
}

// Closes a pipe's file object; one already closed or broken is no matter here.
void fermer_fichier(const Objet& processus, const char* nom) {
  PyObject* fichier = PyObject_GetAttrString(processus.pointeur(), nom);
  if (fichier != nullptr && fichier != Py_None) {
    PyObject* resultat = PyObject_CallMethod(fichier, "close", nullptr);
    Py_XDECREF(resultat);
  }
  Py_XDECREF(fichier);
  PyErr_Clear();
}

}  // namespace

Enfant::Enfant(const Lancement& lancement) {
  AvecGil gil;
  Objet subprocess = importer("subprocess");
  Objet os = importer("os");
  Objet popen = attribut(subprocess.pointeur(), "Popen");
  Objet tube = attribut(subprocess.pointeur(), "PIPE");
  Objet neant = attribut(subprocess.pointeur(), "DEVNULL");

  Objet arguments = verifie(PyList_New(0));
  for (const std::string& mot : lancement.commande) {
    Objet texte = interne::texte_python(mot);
    if (PyList_Append(arguments.pointeur(), texte.pointeur()) < 0) interne::lever_erreur_courante();
  }
  Objet nommes = verifie(PyDict_New());
  poser(nommes.pointeur(), "stdin", tube.pointeur());
  poser(nommes.pointeur(), "stdout", tube.pointeur());
  poser(nommes.pointeur(), "stderr", neant.pointeur());
  Objet zero = verifie(PyLong_FromLong(0));
  poser(nommes.pointeur(), "bufsize", zero.pointeur());
  poser(nommes.pointeur(), "close_fds", Py_True);
  Objet nom_systeme = attribut(os.pointeur(), "name");
  if (interne::texte_cpp(nom_systeme.pointeur()) == "posix")
    poser(nommes.pointeur(), "start_new_session", Py_True);
  if (lancement.dossier) {
    Objet dossier = interne::texte_python(socle::texte_du_chemin(*lancement.dossier));
    poser(nommes.pointeur(), "cwd", dossier.pointeur());
  }
  if (lancement.drapeaux) {
    Objet drapeaux = verifie(PyLong_FromUnsignedLong(*lancement.drapeaux));
    poser(nommes.pointeur(), "creationflags", drapeaux.pointeur());
  }
  Objet positionnels = verifie(PyTuple_Pack(1, arguments.pointeur()));
  processus_ = verifie(PyObject_Call(popen.pointeur(), positionnels.pointeur(), nommes.pointeur()));
  try {
    entree_ = descripteur(attribut(processus_.pointeur(), "stdin").pointeur());
    sortie_ = descripteur(attribut(processus_.pointeur(), "stdout").pointeur());
  } catch (...) {
    SansGil sans_gil;
    arreter();
    throw;
  }
}

Enfant::~Enfant() {
  // Past the exit hooks the interpreter cannot be entered; the system closes what is left.
  if (interpreteur_en_arret()) return;
  SansGil sans_gil;
  try {
    arreter();
  } catch (const std::exception&) {
    // Nothing more can be done about a child that cannot be waited for.
  }
  AvecGil gil;
  fermer_fichier(processus_, "stdin");
  fermer_fichier(processus_, "stdout");
}

void Enfant::ecrire(std::string_view octets) {
  AvecGil gil;
  Objet os = importer("os");
  Objet ecrire = attribut(os.pointeur(), "write");
  std::size_t ecrits = 0;
  while (ecrits < octets.size()) {
    Objet reste = verifie(PyBytes_FromStringAndSize(
        octets.data() + ecrits, static_cast<Py_ssize_t>(octets.size() - ecrits)));
    Objet nombre =
        verifie(PyObject_CallFunction(ecrire.pointeur(), "iO", entree_, reste.pointeur()));
    const Py_ssize_t n = PyLong_AsSsize_t(nombre.pointeur());
    if (n < 0) interne::lever_erreur_courante();
    ecrits += static_cast<std::size_t>(n);
  }
}

void Enfant::fermer_entree() {
  AvecGil gil;
  Objet fichier = attribut(processus_.pointeur(), "stdin");
  verifie(PyObject_CallMethod(fichier.pointeur(), "close", nullptr));
}

std::string Enfant::lire(std::size_t maximum) {
  AvecGil gil;
  Objet os = importer("os");
  // os.read lets go of the GIL while it waits.
  Objet octets = verifie(
      PyObject_CallMethod(os.pointeur(), "read", "in", sortie_, static_cast<Py_ssize_t>(maximum)));
  char* donnees = nullptr;
  Py_ssize_t taille = 0;
  if (PyBytes_AsStringAndSize(octets.pointeur(), &donnees, &taille) < 0)
    interne::lever_erreur_courante();
  return std::string(donnees, static_cast<std::size_t>(taille));
}

void Enfant::arreter() {
  if (interpreteur_en_arret()) return;
  SansGil sans_gil;
  std::lock_guard garde(verrou_);
  AvecGil gil;
  Objet code = attribut(processus_.pointeur(), "returncode");
  if (code.pointeur() != Py_None) return;
  // Until it is reaped the child keeps its number, so its group cannot be another's yet.
  Objet os = importer("os");
  PyObject* resultat = nullptr;
  if (PyObject_HasAttrString(os.pointeur(), "killpg")) {
    Objet signal = importer("signal");
    Objet tuer = attribut(signal.pointeur(), "SIGKILL");
    Objet numero = attribut(processus_.pointeur(), "pid");
    resultat =
        PyObject_CallMethod(os.pointeur(), "killpg", "OO", numero.pointeur(), tuer.pointeur());
  } else {
    resultat = PyObject_CallMethod(processus_.pointeur(), "kill", nullptr);
  }
  // Already gone on its own: the wait below reaps it all the same.
  Py_XDECREF(resultat);
  PyErr_Clear();
  verifie(PyObject_CallMethod(processus_.pointeur(), "wait", nullptr));
}

bool Enfant::termine() {
  if (interpreteur_en_arret()) return true;
  SansGil sans_gil;
  std::lock_guard garde(verrou_);
  AvecGil gil;
  Objet code = verifie(PyObject_CallMethod(processus_.pointeur(), "poll", nullptr));
  return code.pointeur() != Py_None;
}

}  // namespace hote
