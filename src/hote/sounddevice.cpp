#include "hote/sounddevice.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>

#include "hote/interne.hpp"
#include "hote/numpy.hpp"

namespace hote::sounddevice {
namespace {

bool fin_reprise = false;  // the library's exit hook is ours to run (under the GIL)

// Ending PortAudio must find no other call of it under way: every call holds this shared,
// taken before the GIL (the library lets the GIL go inside PortAudio), and the ending holds it
// alone. A call can stay blocked for good in the sound server's client after the server dies,
// so the ending waits only so long for it.
std::shared_timed_mutex& acces() {
  static auto* verrou = new std::shared_timed_mutex();
  return *verrou;
}
constexpr auto ATTENTE_FIN = std::chrono::seconds(2);
std::atomic<int> flux_ouverts{0};  // read with acces() held alone, so that none opens meanwhile

Objet bibliotheque() {
  Objet sd = interne::importer("sounddevice");
  if (!fin_reprise) {
    Objet fin = Objet::prendre(PyObject_GetAttrString(sd.pointeur(), "_exit_handler"));
    if (fin.vide()) {  // a stand-in without one
      PyErr_Clear();
      return sd;
    }
    Objet atexit = interne::importer("atexit");
    interne::verifie(PyObject_CallMethod(atexit.pointeur(), "unregister", "(O)", fin.pointeur()));
    fin_reprise = true;
  }
  return sd;
}

template <class Fonction>
void pour_chaque(PyObject* liste, Fonction fonction) {
  Objet iterateur = interne::verifie(PyObject_GetIter(liste));
  while (PyObject* element = PyIter_Next(iterateur.pointeur())) {
    Objet garde = Objet::prendre(element);
    fonction(element);
  }
  if (PyErr_Occurred()) interne::lever_erreur_courante();
}

Objet cle(PyObject* dictionnaire, const char* nom) {
  return interne::verifie(PyObject_GetItem(dictionnaire, interne::texte_python(nom).pointeur()));
}

int entier(const Objet& valeur) {
  const long n = PyLong_AsLong(valeur.pointeur());
  if (n == -1 && PyErr_Occurred()) interne::lever_erreur_courante();
  return static_cast<int>(n);
}

}  // namespace

std::vector<std::string> apis() {
  std::shared_lock partage(acces());
  AvecGil gil;
  Objet sd = bibliotheque();
  Objet liste = interne::verifie(PyObject_CallMethod(sd.pointeur(), "query_hostapis", nullptr));
  std::vector<std::string> noms;
  pour_chaque(liste.pointeur(), [&](PyObject* api) {
    noms.push_back(interne::representation(cle(api, "name").pointeur()));
  });
  return noms;
}

std::vector<Appareil> appareils() {
  std::shared_lock partage(acces());
  AvecGil gil;
  Objet sd = bibliotheque();
  Objet liste = interne::verifie(PyObject_CallMethod(sd.pointeur(), "query_devices", nullptr));
  std::vector<Appareil> sortie;
  pour_chaque(liste.pointeur(), [&](PyObject* appareil) {
    sortie.push_back({interne::representation(cle(appareil, "name").pointeur()),
                      entier(cle(appareil, "hostapi")),
                      entier(cle(appareil, "max_input_channels"))});
  });
  return sortie;
}

std::string entree_par_defaut() {
  std::shared_lock partage(acces());
  AvecGil gil;
  Objet sd = bibliotheque();
  Objet requete = interne::attribut(sd.pointeur(), "query_devices");
  Objet vide = interne::verifie(PyTuple_New(0));
  Objet nommes = interne::verifie(Py_BuildValue("{s:s}", "kind", "input"));
  Objet appareil =
      interne::verifie(PyObject_Call(requete.pointeur(), vide.pointeur(), nommes.pointeur()));
  return interne::representation(cle(appareil.pointeur(), "name").pointeur());
}

bool reinitialiser() {
  std::unique_lock seul(acces(), ATTENTE_FIN);
  if (!seul || flux_ouverts > 0) return false;
  AvecGil gil;
  Objet sd = bibliotheque();
  interne::verifie(PyObject_CallMethod(sd.pointeur(), "_terminate", nullptr));
  interne::verifie(PyObject_CallMethod(sd.pointeur(), "_initialize", nullptr));
  return true;
}

void terminer() {
  // Ending PortAudio under a stream left open would wait for ever: the system ends it.
  std::unique_lock seul(acces(), ATTENTE_FIN);
  if (!seul || flux_ouverts > 0) return;
  AvecGil gil;
  if (!fin_reprise) return;
  fin_reprise = false;
  Objet sd = interne::importer("sounddevice");
  interne::verifie(PyObject_CallMethod(sd.pointeur(), "_exit_handler", nullptr));
}

FluxEntree::FluxEntree(std::optional<int> appareil, int taux, int bloc) {
  std::shared_lock partage(acces());
  AvecGil gil;
  Objet sd = bibliotheque();
  Objet classe = interne::attribut(sd.pointeur(), "InputStream");
  Objet numero =
      appareil ? interne::verifie(PyLong_FromLong(*appareil)) : Objet::emprunter(Py_None);
  Objet vide = interne::verifie(PyTuple_New(0));
  Objet nommes = interne::verifie(Py_BuildValue("{s:O,s:i,s:i,s:s,s:i}", "device",
                                                numero.pointeur(), "samplerate", taux, "channels",
                                                1, "dtype", "float32", "blocksize", bloc));
  flux_ = interne::verifie(PyObject_Call(classe.pointeur(), vide.pointeur(), nommes.pointeur()));
  ++flux_ouverts;
  // Counted open from here: a stream that fails to start is closed by the destructor.
  try {
    interne::verifie(PyObject_CallMethod(flux_.pointeur(), "start", nullptr));
  } catch (...) {
    Objet ferme = Objet::prendre(PyObject_CallMethod(flux_.pointeur(), "close", nullptr));
    if (ferme.vide()) PyErr_Clear();
    flux_ = Objet();
    --flux_ouverts;
    throw;
  }
}

FluxEntree::~FluxEntree() {
  if (flux_.vide() || interpreteur_en_arret()) return;
  std::shared_lock partage(acces());
  AvecGil gil;
  Objet ferme = Objet::prendre(PyObject_CallMethod(flux_.pointeur(), "close", nullptr));
  if (ferme.vide()) PyErr_Clear();  // a stream that cannot be closed any more is gone already
  flux_ = Objet();
  --flux_ouverts;
}

int FluxEntree::disponibles() {
  std::shared_lock partage(acces());
  AvecGil gil;
  return entier(interne::attribut(flux_.pointeur(), "read_available"));
}

std::vector<float> FluxEntree::lire(int trames) {
  std::shared_lock partage(acces());
  AvecGil gil;
  Objet resultat = interne::verifie(PyObject_CallMethod(flux_.pointeur(), "read", "i", trames));
  Objet donnees = interne::verifie(PySequence_GetItem(resultat.pointeur(), 0));
  return numpy::echantillons(donnees);
}

}  // namespace hote::sounddevice
