#include "hote/soundcard.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "hote/interne.hpp"
#include "hote/numpy.hpp"

namespace hote::soundcard {

namespace {

// The shortest sleep while a block fills: the last packet of a block comes within that.
constexpr std::chrono::milliseconds ATTENTE_MIN{2};

// The library names its sound-server client after `sys.argv` each time it connects, and fails
// where that holds no program name (`python -c` leaves "-c" alone there). It is lent one for
// the length of `connecter`, which returns a new reference or null with the error set.
template <class Connecter>
Objet avec_un_nom_de_programme(Connecter connecter) {
  Objet sys = interne::importer("sys");
  Objet argv = Objet::prendre(PyObject_GetAttrString(sys.pointeur(), "argv"));
  if (argv.vide()) PyErr_Clear();
  const bool sans_nom = argv.vide() || !PyList_Check(argv.pointeur()) ||
                        PyList_Size(argv.pointeur()) == 0 ||
                        (PyList_Size(argv.pointeur()) == 1 &&
                         interne::texte_cpp(PyList_GetItem(argv.pointeur(), 0)) == "-c");
  if (!sans_nom) return interne::verifie(connecter());
  Objet prete = interne::verifie(Py_BuildValue("[s]", "Tavelune"));
  if (PyObject_SetAttrString(sys.pointeur(), "argv", prete.pointeur()) < 0)
    interne::lever_erreur_courante();
  Objet resultat = Objet::prendre(connecter());
  {
    interne::ExceptionGardee gardee;  // the connection's failure, raised once argv is back
    if (argv.vide())
      PyObject_DelAttrString(sys.pointeur(), "argv");
    else
      PyObject_SetAttrString(sys.pointeur(), "argv", argv.pointeur());
  }
  if (resultat.vide()) interne::lever_erreur_courante();
  return resultat;
}

// Whether `pulse`, a connection of the library's `pulseaudio` module, still has its server.
bool vivante(PyObject* pulseaudio, PyObject* pulse) {
  Objet contexte = interne::attribut(pulse, "context");
  Objet etat = interne::verifie(
      PyObject_CallMethod(pulse, "_pa_context_get_state", "(O)", contexte.pointeur()));
  Objet pa = interne::attribut(pulseaudio, "_pa");
  Objet pret = interne::attribut(pa.pointeur(), "PA_CONTEXT_READY");
  const int vivant = PyObject_RichCompareBool(etat.pointeur(), pret.pointeur(), Py_EQ);
  if (vivant < 0) interne::lever_erreur_courante();
  return vivant == 1;
}

// A connection of the library, made as its constructor makes one, but one that no server
// answers stops its main-loop thread and frees it: the constructor leaves that thread running,
// so that each attempt while the server is down would leave one more behind.
Objet nouvelle_connexion(PyObject* pulseaudio) {
  Objet classe = interne::attribut(pulseaudio, "_PulseAudio");
  Objet pa = interne::attribut(pulseaudio, "_pa");
  Objet nul = interne::attribut(interne::attribut(pulseaudio, "_ffi").pointeur(), "NULL");
  auto appeler_pa = [&](const char* fonction, auto... arguments) {
    return interne::verifie(PyObject_CallMethod(
        pa.pointeur(), fonction, std::string(sizeof...(arguments), 'O').c_str(), arguments...));
  };
  auto constante = [&](const char* nom) { return interne::attribut(pa.pointeur(), nom); };

  Objet connexion =
      interne::verifie(PyObject_CallMethod(classe.pointeur(), "__new__", "O", classe.pointeur()));
  Objet nom = avec_un_nom_de_programme(
      [&] { return PyObject_CallMethod(classe.pointeur(), "_infer_program_name", nullptr); });
  Objet octets = interne::verifie(PyUnicode_AsUTF8String(nom.pointeur()));
  Objet boucle =
      interne::verifie(PyObject_CallMethod(pa.pointeur(), "pa_threaded_mainloop_new", nullptr));
  Objet api = appeler_pa("pa_threaded_mainloop_get_api", boucle.pointeur());
  Objet contexte = appeler_pa("pa_context_new", api.pointeur(), octets.pointeur());
  for (auto [attribut, valeur] : {std::pair{"mainloop", &boucle}, std::pair{"mainloop_api", &api},
                                  std::pair{"context", &contexte}})
    if (PyObject_SetAttrString(connexion.pointeur(), attribut, valeur->pointeur()) < 0)
      interne::lever_erreur_courante();
  appeler_pa("pa_context_connect", contexte.pointeur(), nul.pointeur(),
             constante("PA_CONTEXT_NOFLAGS").pointeur(), nul.pointeur());
  appeler_pa("pa_threaded_mainloop_start", boucle.pointeur());

  const Objet en_cours[] = {constante("PA_CONTEXT_UNCONNECTED"), constante("PA_CONTEXT_CONNECTING"),
                            constante("PA_CONTEXT_AUTHORIZING"),
                            constante("PA_CONTEXT_SETTING_NAME")};
  auto egal = [](const Objet& a, const Objet& b) {
    const int oui = PyObject_RichCompareBool(a.pointeur(), b.pointeur(), Py_EQ);
    if (oui < 0) interne::lever_erreur_courante();
    return oui == 1;
  };
  Objet etat;
  for (;;) {
    etat = interne::verifie(PyObject_CallMethod(connexion.pointeur(), "_pa_context_get_state",
                                                "(O)", contexte.pointeur()));
    if (std::none_of(std::begin(en_cours), std::end(en_cours),
                     [&](const Objet& e) { return egal(etat, e); }))
      break;
    SansGil sans_gil;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (egal(etat, constante("PA_CONTEXT_READY"))) return connexion;
  appeler_pa("pa_threaded_mainloop_stop", boucle.pointeur());
  appeler_pa("pa_context_unref", contexte.pointeur());
  appeler_pa("pa_threaded_mainloop_free", boucle.pointeur());
  PyErr_SetString(PyExc_ConnectionError, "Le serveur de son ne répond pas.");
  interne::lever_erreur_courante();
}

// Once the sound server has gone, the library's connection to it is dead for good, and its
// next request through it aborts the whole process (an assertion in libpulse). A new connection
// takes its place; while no server answers, making it raises instead.
void renouer(PyObject* sc) {
  Objet pulseaudio = Objet::prendre(PyObject_GetAttrString(sc, "pulseaudio"));
  if (pulseaudio.vide()) {  // not PulseAudio's road, or a stand-in
    PyErr_Clear();
    return;
  }
  Objet pulse = interne::attribut(pulseaudio.pointeur(), "_pulse");
  if (vivante(pulseaudio.pointeur(), pulse.pointeur())) return;
  Objet nouveau = nouvelle_connexion(pulseaudio.pointeur());
  if (PyObject_SetAttrString(pulseaudio.pointeur(), "_pulse", nouveau.pointeur()) < 0)
    interne::lever_erreur_courante();
  // The dead one stays, for the recorders still bound to it; the exit hook that `charger` set
  // closes whichever connection is current then.
}

// The library closes its first connection from an exit hook that it registers when imported.
// A connection made later would register its own after the modules' hooks, and be closed
// under the capture threads that those hooks have yet to stop. So the library's hook gives
// way to one that closes the current connection, alive, at the library's own place.
PyObject* fermer_connexion(PyObject*, PyObject*) {
  try {
    Objet pulseaudio = interne::importer("soundcard.pulseaudio");
    Objet pulse = interne::attribut(pulseaudio.pointeur(), "_pulse");
    if (!vivante(pulseaudio.pointeur(), pulse.pointeur()))
      Py_RETURN_NONE;  // a dead connection is left alone
    return PyObject_CallMethod(pulse.pointeur(), "_shutdown", nullptr);
  } catch (const ErreurPython& e) {
    PyErr_SetRaisedException(Py_NewRef(e.exception().pointeur()));
    return nullptr;
  }
}

PyMethodDef FERMER_CONNEXION{"fermer_la_connexion_son", fermer_connexion, METH_NOARGS, nullptr};

void prendre_la_fermeture(PyObject* sc) {
  Objet pulseaudio = Objet::prendre(PyObject_GetAttrString(sc, "pulseaudio"));
  if (pulseaudio.vide()) {  // not PulseAudio's road, or a stand-in
    PyErr_Clear();
    return;
  }
  Objet atexit = interne::importer("atexit");
  Objet pulse = interne::attribut(pulseaudio.pointeur(), "_pulse");
  Objet sienne = interne::attribut(pulse.pointeur(), "_shutdown");
  interne::verifie(PyObject_CallMethod(atexit.pointeur(), "unregister", "(O)", sienne.pointeur()));
  Objet notre = interne::verifie(PyCFunction_New(&FERMER_CONNEXION, nullptr));
  // once, however many times the library is loaded
  interne::verifie(PyObject_CallMethod(atexit.pointeur(), "unregister", "(O)", notre.pointeur()));
  interne::verifie(PyObject_CallMethod(atexit.pointeur(), "register", "(O)", notre.pointeur()));
}

// Looked up at each call, so that a library replaced in `sys.modules` is the one used.
Objet bibliotheque() {
  Objet sc = interne::importer("soundcard");
  renouer(sc.pointeur());
  return sc;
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

// The devices that `methode` of the library lists.
std::vector<Sortie> appareils(const char* methode) {
  AvecGil gil;
  Objet sc = bibliotheque();
  Objet liste = interne::verifie(PyObject_CallMethod(sc.pointeur(), methode, nullptr));
  Objet iterateur = interne::verifie(PyObject_GetIter(liste.pointeur()));
  std::vector<Sortie> resultat;
  while (PyObject* element = PyIter_Next(iterateur.pointeur())) {
    Objet garde = Objet::prendre(element);
    resultat.push_back(sortie_de(element));
  }
  if (PyErr_Occurred()) interne::lever_erreur_courante();
  return resultat;
}

}  // namespace

void charger() {
  AvecGil gil;
  Objet sc = avec_un_nom_de_programme([] { return PyImport_ImportModule("soundcard"); });
  prendre_la_fermeture(sc.pointeur());
}

Sortie sortie_par_defaut() {
  AvecGil gil;
  Objet sc = bibliotheque();
  Objet haut_parleur =
      interne::verifie(PyObject_CallMethod(sc.pointeur(), "default_speaker", nullptr));
  return sortie_de(haut_parleur.pointeur());
}

std::vector<Sortie> sorties() {
  return appareils("all_speakers");
}

std::vector<Sortie> micros() {
  return appareils("all_microphones");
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

// The library hands over each packet of the sound server through the interpreter: the
// server's thread calls into it to wake the reader, which peeks, copies and drops the packet
// there. A packet holds 10 ms or less, so that a block of 0.1 s took some twenty trips under
// the GIL. A PulseAudio stream is read here instead, with the functions of the library's own
// binding to libpulse, as the library reads it, and waited for by sleeping.
struct Enregistrement::FluxPulse {
  void (*verrouiller)(void*);
  void (*deverrouiller)(void*);
  std::size_t (*lisible)(void*);
  int (*regarder)(void*, const void**, std::size_t*);
  int (*abandonner)(void*);
  int (*etat)(void*);
  void (*sur_lecture)(void*, void*, void*);
  void* boucle;
  void* flux;
  long pret;  // PA_STREAM_READY
  int canaux;
  int taux;
  std::vector<float> reste;  // what the last packet brought beyond the block asked for

  struct Verrou {
    const FluxPulse& f;
    explicit Verrou(const FluxPulse& flux) : f(flux) { f.verrouiller(f.boucle); }
    ~Verrou() { f.deverrouiller(f.boucle); }
    Verrou(const Verrou&) = delete;
    Verrou& operator=(const Verrou&) = delete;
  };

  // The recorder's stream, when it is one of the library's PulseAudio road; none otherwise (a
  // stand-in, or WASAPI).
  static std::unique_ptr<FluxPulse> de(PyObject* entre) {
    Objet module = interne::attribut(reinterpret_cast<PyObject*>(Py_TYPE(entre)), "__module__");
    if (interne::texte_cpp(module.pointeur()) != "soundcard.pulseaudio") return nullptr;
    Objet pulseaudio = interne::importer("soundcard.pulseaudio");
    Objet ffi = interne::attribut(pulseaudio.pointeur(), "_ffi");
    Objet pa = interne::attribut(pulseaudio.pointeur(), "_pa");
    Objet pulse = interne::attribut(pulseaudio.pointeur(), "_pulse");
    auto adresse = [&](PyObject* donnee) {
      Objet entier =
          interne::verifie(PyObject_CallMethod(ffi.pointeur(), "cast", "sO", "uintptr_t", donnee));
      Objet nombre = interne::verifie(PyNumber_Long(entier.pointeur()));
      const auto valeur = PyLong_AsUnsignedLongLong(nombre.pointeur());
      if (PyErr_Occurred()) interne::lever_erreur_courante();
      return static_cast<std::uintptr_t>(valeur);
    };
    auto fonction = [&]<class F>(F& cible, const char* nom) {
      cible = reinterpret_cast<F>(adresse(interne::attribut(pa.pointeur(), nom).pointeur()));
    };
    auto f = std::make_unique<FluxPulse>();
    fonction(f->verrouiller, "pa_threaded_mainloop_lock");
    fonction(f->deverrouiller, "pa_threaded_mainloop_unlock");
    fonction(f->lisible, "pa_stream_readable_size");
    fonction(f->regarder, "pa_stream_peek");
    fonction(f->abandonner, "pa_stream_drop");
    fonction(f->etat, "pa_stream_get_state");
    fonction(f->sur_lecture, "pa_stream_set_read_callback");
    f->boucle = reinterpret_cast<void*>(
        adresse(interne::attribut(pulse.pointeur(), "mainloop").pointeur()));
    f->flux = reinterpret_cast<void*>(adresse(interne::attribut(entre, "stream").pointeur()));
    f->pret = PyLong_AsLong(interne::attribut(pa.pointeur(), "PA_STREAM_READY").pointeur());
    f->canaux = static_cast<int>(PyLong_AsLong(interne::attribut(entre, "channels").pointeur()));
    f->taux = static_cast<int>(PyLong_AsLong(interne::attribut(entre, "_samplerate").pointeur()));
    if (PyErr_Occurred()) interne::lever_erreur_courante();
    return f;
  }

  // Nobody waits on the library's wake-up now: the server's thread stays out of Python. Not
  // under the GIL, which that thread may be waiting for while it holds its lock.
  void sans_reveil() const {
    const Verrou verrou(*this);
    sur_lecture(flux, nullptr, nullptr);
  }

  // The next `trames` frames, interleaved; none once `encore` says false.
  std::vector<float> lire(int trames, const std::function<bool()>& encore) {
    const std::size_t voulus = static_cast<std::size_t>(trames) * static_cast<std::size_t>(canaux);
    std::vector<float> lus = std::move(reste);
    reste.clear();
    while (lus.size() < voulus) {
      if (encore && !encore()) return {};
      {
        const Verrou verrou(*this);
        if (etat(flux) != pret)
          throw std::runtime_error(
              "La capture du son s'est arrêtée : le serveur de son l'a rompue.");
        while (lus.size() < voulus) {
          const std::size_t n = lisible(flux);
          if (n == 0 || n == static_cast<std::size_t>(-1)) break;
          const void* donnees = nullptr;
          std::size_t octets = 0;
          if (regarder(flux, &donnees, &octets) < 0 || octets == 0) break;
          const auto* debut = static_cast<const float*>(donnees);
          if (debut)
            lus.insert(lus.end(), debut, debut + octets / sizeof(float));
          else  // a hole in the stream
            lus.resize(lus.size() + octets / sizeof(float), 0.0f);
          abandonner(flux);
        }
      }
      if (lus.size() < voulus) {
        const double manque = static_cast<double>((voulus - lus.size()) / canaux) / taux;
        std::this_thread::sleep_for(std::max<std::chrono::duration<double>>(
            ATTENTE_MIN, std::chrono::duration<double>(manque)));
      }
    }
    reste.assign(lus.begin() + static_cast<std::ptrdiff_t>(voulus), lus.end());
    lus.resize(voulus);
    if (canaux == 1) return lus;
    std::vector<float> premier(static_cast<std::size_t>(trames));
    for (std::size_t i = 0; i < premier.size(); ++i)
      premier[i] = lus[i * static_cast<std::size_t>(canaux)];
    return premier;
  }
};

Enregistrement::Enregistrement(const Objet& enregistreur) : enregistreur_(enregistreur) {
  {
    AvecGil gil;
    entre_ = interne::verifie(PyObject_CallMethod(enregistreur_.pointeur(), "__enter__", nullptr));
    try {
      pulse_ = FluxPulse::de(entre_.pointeur());
    } catch (const ErreurPython&) {
      // A version of the library laid out otherwise still reads the stream its own way.
    }
  }
  if (pulse_) pulse_->sans_reveil();
}

Enregistrement::~Enregistrement() {
  if (interpreteur_en_arret() || rompu_) return;
  AvecGil gil;
  Objet resultat = Objet::prendre(
      PyObject_CallMethod(enregistreur_.pointeur(), "__exit__", "OOO", Py_None, Py_None, Py_None));
  if (resultat.vide()) PyErr_Clear();  // a device already gone leaves nothing to free
}

std::vector<float> Enregistrement::lire(int trames, const std::function<bool()>& encore) {
  if (pulse_) {
    rompu_ = true;
    std::vector<float> bloc = pulse_->lire(trames, encore);
    rompu_ = false;
    return bloc;
  }
  Objet donnees;
  {
    AvecGil gil;
    Objet methode = interne::attribut(entre_.pointeur(), "record");
    Objet vide = interne::verifie(PyTuple_New(0));
    Objet nommes = interne::verifie(Py_BuildValue("{s:i}", "numframes", trames));
    rompu_ = true;
    donnees =
        interne::verifie(PyObject_Call(methode.pointeur(), vide.pointeur(), nommes.pointeur()));
    rompu_ = false;
  }
  return numpy::echantillons(donnees);
}

}  // namespace hote::soundcard
