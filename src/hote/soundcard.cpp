#include "hote/soundcard.hpp"

#include "hote/interne.hpp"

namespace hote::soundcard {

namespace {

// Looked up at each call, so that a library replaced in `sys.modules` is the one used.
Objet bibliotheque() {
  return interne::importer("soundcard");
}

Sortie sortie_de(PyObject* haut_parleur) {
  Objet nom = interne::attribut(haut_parleur, "name");
  Objet id = interne::attribut(haut_parleur, "id");
  return {interne::representation(nom.pointeur()), interne::representation(id.pointeur())};
}

Objet appeler(PyObject* fonction, PyObject* nommes) {
  Objet vide = interne::verifie(PyTuple_New(0));
  return interne::verifie(PyObject_Call(fonction, vide.pointeur(), nommes));
}

}  // namespace

void charger() {
  AvecGil gil;
  // The library names its sound-server client after `sys.argv` when it is imported, and
  // fails where that holds no program name (`python -c` leaves "-c" alone there). It is lent
  // one for the length of the import.
  Objet sys = interne::importer("sys");
  Objet argv = Objet::prendre(PyObject_GetAttrString(sys.pointeur(), "argv"));
  if (argv.vide()) PyErr_Clear();
  const bool sans_nom = argv.vide() || !PyList_Check(argv.pointeur()) ||
                        PyList_Size(argv.pointeur()) == 0 ||
                        (PyList_Size(argv.pointeur()) == 1 &&
                         interne::texte_cpp(PyList_GetItem(argv.pointeur(), 0)) == "-c");
  if (!sans_nom) {
    bibliotheque();
    return;
  }
  Objet prete = interne::verifie(Py_BuildValue("[s]", "Tavelune"));
  if (PyObject_SetAttrString(sys.pointeur(), "argv", prete.pointeur()) < 0)
    interne::lever_erreur_courante();
  Objet module = Objet::prendre(PyImport_ImportModule("soundcard"));
  PyObject* erreur = module.vide() ? PyErr_GetRaisedException() : nullptr;
  if (argv.vide())
    PyObject_DelAttrString(sys.pointeur(), "argv");
  else
    PyObject_SetAttrString(sys.pointeur(), "argv", argv.pointeur());
  PyErr_Clear();
  if (erreur != nullptr) {
    PyErr_SetRaisedException(erreur);
    interne::lever_erreur_courante();
  }
}

Sortie sortie_par_defaut() {
  AvecGil gil;
  Objet sc = bibliotheque();
  Objet haut_parleur =
      interne::verifie(PyObject_CallMethod(sc.pointeur(), "default_speaker", nullptr));
  return sortie_de(haut_parleur.pointeur());
}

std::vector<Sortie> sorties() {
  AvecGil gil;
  Objet sc = bibliotheque();
  Objet liste = interne::verifie(PyObject_CallMethod(sc.pointeur(), "all_speakers", nullptr));
  Objet iterateur = interne::verifie(PyObject_GetIter(liste.pointeur()));
  std::vector<Sortie> resultat;
  while (PyObject* element = PyIter_Next(iterateur.pointeur())) {
    Objet garde = Objet::prendre(element);
    resultat.push_back(sortie_de(element));
  }
  if (PyErr_Occurred()) interne::lever_erreur_courante();
  return resultat;
}

Objet micro(std::string_view id) {
  AvecGil gil;
  Objet sc = bibliotheque();
  Objet fonction = interne::attribut(sc.pointeur(), "get_microphone");
  Objet texte = interne::texte_python(id);
  Objet nommes = interne::verifie(
      Py_BuildValue("{s:O,s:O}", "id", texte.pointeur(), "include_loopback", Py_True));
  return appeler(fonction.pointeur(), nommes.pointeur());
}

Objet enregistreur(const Objet& micro, int taux, int canaux) {
  AvecGil gil;
  Objet fonction = interne::attribut(micro.pointeur(), "recorder");
  Objet nommes =
      interne::verifie(Py_BuildValue("{s:i,s:i}", "samplerate", taux, "channels", canaux));
  return appeler(fonction.pointeur(), nommes.pointeur());
}

}  // namespace hote::soundcard
