/*
 * Drives Python's `anthropic` package through the CPython API to send requests, read streamed
 * answers and sort failures into kinds. A Client builds one Python client fitted with a request
 * hook and a middleware, both tied to its Coupure, so that a cut from another thread reaches the
 * call under way. Requests and stream reads pass through garder, which takes the GIL and turns
 * Python errors into ErreurCoupure after a cut. ouvrir_flux hands the entered stream to a
 * FluxMessages, to be read with suivant until it returns nothing, then message_final; sortir
 * leaves the stream's scope once.
 */
#include "hote/anthropic.hpp"

#include <memory>
#include <stdexcept>
#include <utility>

#include "hote/interne.hpp"

namespace hote::anthropic {

struct Client::Etat {
  Objet client;  ///< anthropic.Anthropic
  // The middleware's Garde and each opened stream hold copies of it; cutting relies on those
  // copies seeing what couper does to this one.
  Coupure coupure;
};

struct FluxMessages::Etat {
  Objet gestionnaire;  ///< what `messages.stream` returned, whose scope is entered
  Objet flux;          ///< the MessageStream
  Objet evenements;    ///< its iterator
  Coupure coupure;
  // Set by sortir before it calls `__exit__`, so the scope is never left twice, even when leaving
  // it fails.
  bool sorti = false;
};

namespace {

using interne::attribut;
using interne::ExceptionGardee;
using interne::importer;
using interne::texte_python;
using interne::verifie;

// PyCapsule_GetPointer returns null unless it is given the name the capsule was made with, so
// creation, reading and release share this constant. The capsule keeps the pointer without copying
// the text, which must therefore outlive it.
constexpr const char* NOM_CAPSULE = "tavelune.anthropic.Coupure";

// The dictionary takes its own reference to the value, so a temporary Objet can be passed.
void poser(const Objet& dictionnaire, const char* cle, const Objet& valeur) {
  if (PyDict_SetItemString(dictionnaire.pointeur(), cle, valeur.pointeur()) != 0)
    interne::lever_erreur_courante();
}

// Passes everything by keyword; PyObject_Call still requires a tuple of positional arguments,
// hence the empty one.
Objet appeler(const Objet& fonction, const Objet& options) {
  Objet sans_argument = verifie(PyTuple_New(0));
  return verifie(PyObject_Call(fonction.pointeur(), sans_argument.pointeur(), options.pointeur()));
}

// Goes through JSON text and Python's own `json.loads`, which settles the mapping of types in one
// place: null becomes None, an object a dict.
Objet depuis_json(const socle::Json& valeur) {
  Objet json = importer("json");
  Objet texte = texte_python(socle::ecrire_json(valeur, {.ascii = false}));
  return verifie(PyObject_CallMethod(json.pointeur(), "loads", "O", texte.pointeur()));
}

// The httpx hook of every request: hands it the cut's trace extension (its `self`).
PyObject* crochet(PyObject* suivi, PyObject* requete) {
  Objet extensions = Objet::prendre(PyObject_GetAttrString(requete, "extensions"));
  if (extensions.vide()) return nullptr;
  // httpcore calls the `trace` extension at the stages of a request, which keeps the cut's object
  // informed of its progress.
  if (PyObject_SetItem(extensions.pointeur(), texte_python("trace").pointeur(), suivi) != 0)
    return nullptr;
  Py_RETURN_NONE;
}

PyMethodDef DEFINITION_CROCHET = {"crochet", crochet, METH_O, nullptr};

// What the middleware of a client needs: its cut, and for a client whose waits are bounded the
// package's time-out class.
struct Garde {
  Coupure coupure;
  // Empty when the waits are not bounded; garde then lets time-outs through unchanged, for the
  // package to retry.
  Objet delai_depasse;
};

// Called by the interpreter when the capsule's last reference goes, thus with the GIL held, which
// releasing `delai_depasse` needs.
void liberer_capsule(PyObject* capsule) {
  delete static_cast<Garde*>(PyCapsule_GetPointer(capsule, NOM_CAPSULE));
}

// The client's middleware, around each attempt: a cut request fails with an error that the
// package does not retry, so that a cut ends the call at once. So does a time-out of a client
// whose waits are bounded: retrying it would wait the bound again, twice.
PyObject* garde(PyObject* capsule, PyObject* arguments) {
  const auto& garde = *static_cast<Garde*>(PyCapsule_GetPointer(capsule, NOM_CAPSULE));
  PyObject* requete = nullptr;
  PyObject* suite = nullptr;
  if (PyArg_ParseTuple(arguments, "OO", &requete, &suite) == 0) return nullptr;
  // Once cut, `suite` is not called and nothing is sent; the null result has no Python error yet,
  // and the branch below sets one.
  PyObject* resultat = garde.coupure.coupee() ? nullptr : PyObject_CallOneArg(suite, requete);
  // The cut is tested again because it may fall while `suite` runs. It comes before the time-out
  // test, so a wait that fails during a cut is reported as cut.
  if (resultat == nullptr && garde.coupure.coupee()) {
    PyErr_Clear();
    PyErr_SetString(PyExc_ConnectionAbortedError, "requête coupée");
  } else if (resultat == nullptr && !garde.delai_depasse.vide() &&
             PyErr_ExceptionMatches(garde.delai_depasse.pointeur()) != 0) {
    PyErr_Clear();
    // The built-in TimeoutError takes the place of the package's class; genre_echec recognises it
    // and answers `connexion`.
    PyErr_SetString(PyExc_TimeoutError, "réponse muette");
  }
  return resultat;
}

PyMethodDef DEFINITION_GARDE = {"garde", garde, METH_VARARGS, nullptr};

// Runs `action` with the GIL held and returns its result. ErreurCoupure thrown by `action` itself
// passes through, as only ErreurPython is caught.
template <class Action>
auto garder(const Coupure& coupure, Action&& action) {
  // Tested before AvecGil: an interpreter that is shutting down must not be entered, and a call
  // made after a cut must not start.
  if (interpreteur_en_arret() || coupure.coupee()) throw ErreurCoupure();
  AvecGil gil;
  try {
    return action();
  } catch (const ErreurPython&) {
    // A cut can surface as various Python errors, such as the middleware's ConnectionAbortedError;
    // callers see a single exception for them.
    if (coupure.coupee()) throw ErreurCoupure();
    throw;
  }
}

// Builds the Python value of `content` from whichever of the three forms the message holds. Marks
// go on a copy, so that neither the request nor the blocks of an earlier answer change and both
// can be sent again without them.
Objet contenu_python(const Message& message) {
  const bool marque = message.sur_dernier_bloc.is_object();
  if (const auto* texte = std::get_if<std::string>(&message.contenu)) {
    if (marque) throw std::invalid_argument("un texte n'a pas de bloc à marquer");
    return texte_python(*texte);
  }
  if (const auto* blocs = std::get_if<socle::Json>(&message.contenu)) {
    // Without marks, or without a last block to carry them, the JSON is sent as it is.
    if (!marque || !blocs->is_array() || blocs->empty()) return depuis_json(*blocs);
    socle::Json copie = *blocs;
    // A mark replaces a key of the same name: {"type": "text", "a": 1} marked with {"a": 2} is
    // sent with "a" at 2.
    for (const auto& [cle, valeur] : message.sur_dernier_bloc.items()) copie.back()[cle] = valeur;
    return depuis_json(copie);
  }
  const Objet& liste = std::get<Blocs>(message.contenu).liste();
  // A new list over the same block objects: replacing its last slot leaves the list held by Blocs
  // untouched, but changing a block in place would not.
  Objet copie = verifie(PySequence_List(liste.pointeur()));
  const Py_ssize_t n = PyList_Size(copie.pointeur());
  if (!marque || n == 0) return copie;
  // A borrowed reference, kept alive by `copie` until PyList_SetItem replaces the slot below.
  PyObject* dernier = PyList_GetItem(copie.pointeur(), n - 1);
  Objet ajout = depuis_json(message.sur_dernier_bloc);
  Objet nouveau;
  // The package's blocks are pydantic models, whose `model_copy(update=...)` returns a changed
  // copy; a block that is a plain mapping is merged into a new dict instead.
  if (PyObject_HasAttrString(dernier, "model_copy") != 0) {
    Objet options = verifie(PyDict_New());
    poser(options, "update", ajout);
    nouveau = appeler(attribut(dernier, "model_copy"), options);
  } else {
    nouveau = verifie(PyDict_New());
    if (PyDict_Update(nouveau.pointeur(), dernier) != 0 ||
        PyDict_Update(nouveau.pointeur(), ajout.pointeur()) != 0)
      interne::lever_erreur_courante();
  }
  // PyList_SetItem takes over the reference even when it fails, so `nouveau` gives it up with
  // lacher.
  if (PyList_SetItem(copie.pointeur(), n - 1, nouveau.lacher()) != 0)
    interne::lever_erreur_courante();
  return copie;
}

// Gathers the keyword arguments shared by `create` and `stream`. `avec_outils` is false for creer,
// where `requete.outils` is then ignored.
Objet parametres(const Requete& requete, bool avec_outils) {
  Objet options = verifie(PyDict_New());
  poser(options, "model", texte_python(requete.modele));
  poser(options, "max_tokens", verifie(PyLong_FromLong(requete.max_tokens)));
  Objet messages = verifie(PyList_New(0));
  for (const auto& message : requete.messages) {
    Objet element = verifie(PyDict_New());
    poser(element, "role", texte_python(message.role));
    poser(element, "content", contenu_python(message));
    if (PyList_Append(messages.pointeur(), element.pointeur()) != 0)
      interne::lever_erreur_courante();
  }
  poser(options, "messages", messages);
  if (!requete.systeme.is_null()) poser(options, "system", depuis_json(requete.systeme));
  if (avec_outils) {
    poser(options, "tools",
          requete.outils.is_null() ? attribut(importer("anthropic").pointeur(), "NOT_GIVEN")
                                   : depuis_json(requete.outils));
  }
  if (!requete.output_config.is_null())
    poser(options, "output_config", depuis_json(requete.output_config));
  return options;
}

// `getattr(objet, nom, None)`, or the entry of a mapping.
Objet lire(PyObject* objet, const char* nom) {
  // Accepting None lets reads be chained: when `server_tool_use` is absent, reading
  // `web_search_requests` from it gives None rather than an error.
  if (objet == nullptr || objet == Py_None) return Objet::emprunter(Py_None);
  if (PyDict_Check(objet) != 0) {
    // PyDict_GetItemString lends its reference while PyObject_GetAttrString gives a new one, hence
    // emprunter here and prendre below.
    PyObject* valeur = PyDict_GetItemString(objet, nom);
    return Objet::emprunter(valeur != nullptr ? valeur : Py_None);
  }
  PyObject* valeur = PyObject_GetAttrString(objet, nom);
  if (valeur == nullptr) {
    PyErr_Clear();
    return Objet::emprunter(Py_None);
  }
  return Objet::prendre(valeur);
}

std::string texte_de(const Objet& valeur) {
  return PyUnicode_Check(valeur.pointeur()) != 0 ? interne::texte_cpp(valeur.pointeur())
                                                 : std::string();
}

// A counter: what tests false is 0, anything else is taken as a whole number.
long long compte(const Objet& valeur) {
  const int vrai = PyObject_IsTrue(valeur.pointeur());
  if (vrai < 0) interne::lever_erreur_courante();
  if (vrai == 0) return 0;
  Objet entier = verifie(PyNumber_Long(valeur.pointeur()));
  const long long n = PyLong_AsLongLong(entier.pointeur());
  // -1 is also a valid value, so only a pending Python error tells a failed conversion.
  if (n == -1 && PyErr_Occurred() != nullptr) interne::lever_erreur_courante();
  return n;
}

Usage usage_de(PyObject* u) {
  Usage usage;
  usage.entree = compte(lire(u, "input_tokens"));
  usage.sortie = compte(lire(u, "output_tokens"));
  usage.cache_ecrit = compte(lire(u, "cache_creation_input_tokens"));
  usage.cache_lu = compte(lire(u, "cache_read_input_tokens"));
  Objet outils = lire(u, "server_tool_use");
  usage.recherches = compte(lire(outils.pointeur(), "web_search_requests"));
  return usage;
}

// Three None arguments are what a `with` block passes when it ends without an exception.
void quitter(const Objet& gestionnaire) {
  verifie(
      PyObject_CallMethod(gestionnaire.pointeur(), "__exit__", "OOO", Py_None, Py_None, Py_None));
}

// The package's default time-outs with `lecture` as the longest wait for a byte.
Objet delais(const Objet& module, std::chrono::seconds lecture) {
  Objet defaut = attribut(module.pointeur(), "DEFAULT_TIMEOUT");
  Objet options = verifie(PyDict_New());
  // httpx.Timeout wants either a default or all four phases, so the three that do not change are
  // copied explicitly.
  for (const char* phase : {"connect", "write", "pool"})
    poser(options, phase, attribut(defaut.pointeur(), phase));
  poser(options, "read", verifie(PyFloat_FromDouble(static_cast<double>(lecture.count()))));
  return appeler(attribut(module.pointeur(), "Timeout"), options);
}

}  // namespace

void charger() {
  AvecGil gil;
  importer("anthropic");
}

Echec genre_echec(const ErreurPython& erreur) {
  AvecGil gil;
  // A bounded wait that ran out before the response's head: the middleware's own error.
  if (PyErr_GivenExceptionMatches(erreur.exception().pointeur(), PyExc_TimeoutError) != 0)
    return Echec::connexion;
  Objet module = importer("anthropic");
  // The order matters: the first three classes derive from APIError, which would hide them if
  // tested first. A 401 gives `authentification`, while a 429 matches only the last and gives
  // `api`.
  for (const auto& [classe, genre] :
       {std::pair{"AuthenticationError", Echec::authentification},
        std::pair{"PermissionDeniedError", Echec::permission},
        std::pair{"APIConnectionError", Echec::connexion}, std::pair{"APIError", Echec::api}}) {
    const int resultat = PyObject_IsInstance(erreur.exception().pointeur(),
                                             attribut(module.pointeur(), classe).pointeur());
    // A check that fails counts as no match; its error is cleared so that it does not stay pending
    // for the next Python call.
    if (resultat < 0) PyErr_Clear();
    if (resultat > 0) return genre;
  }
  return Echec::autre;
}

int statut_echec(const ErreurPython& erreur) {
  AvecGil gil;
  PyObject* exception = erreur.exception().pointeur();
  if (PyObject_HasAttrString(exception, "status_code") != 1) return 0;
  PyObject* statut = PyObject_GetAttrString(exception, "status_code");
  if (statut == nullptr) {
    PyErr_Clear();
    return 0;
  }
  // A `status_code` that is not a Python int reads as 0, like a missing one.
  const long valeur = PyLong_Check(statut) ? PyLong_AsLong(statut) : 0;
  Py_DECREF(statut);
  if (PyErr_Occurred() != nullptr) PyErr_Clear();
  return static_cast<int>(valeur);
}

Client::Client(const std::string& cle, const std::string& adresse,
               std::optional<std::chrono::seconds> silence_max)
    : etat_(std::make_shared<Etat>()) {
  AvecGil gil;
  Objet module = importer("anthropic");
  Objet crochets = verifie(PyList_New(0));
  // The cut's tracking object becomes the hook's `self`, received by crochet as `suivi`.
  Objet un_crochet =
      verifie(PyCFunction_New(&DEFINITION_CROCHET, etat_->coupure.suivi().pointeur()));
  if (PyList_Append(crochets.pointeur(), un_crochet.pointeur()) != 0)
    interne::lever_erreur_courante();
  Objet evenements = verifie(PyDict_New());
  poser(evenements, "request", crochets);

  Objet options_http = verifie(PyDict_New());
  poser(options_http, "trust_env", Objet::emprunter(Py_False));
  // Stated explicitly because the package's DefaultHttpxClient follows redirects by default.
  poser(options_http, "follow_redirects", Objet::emprunter(Py_False));
  poser(options_http, "event_hooks", evenements);
  Objet http = appeler(attribut(module.pointeur(), "DefaultHttpxClient"), options_http);

  auto garde = std::make_unique<Garde>(etat_->coupure);
  if (silence_max) garde->delai_depasse = attribut(module.pointeur(), "APITimeoutError");
  Objet capsule = verifie(PyCapsule_New(garde.get(), NOM_CAPSULE, liberer_capsule));
  // The capsule owns the Garde from here on. Until its creation has been verified the unique_ptr
  // keeps it, so a failure there frees it exactly once.
  garde.release();
  // The function holds a reference to the capsule, its `self`, so the Garde lives as long as
  // Python can call the middleware.
  Objet une_garde = verifie(PyCFunction_New(&DEFINITION_GARDE, capsule.pointeur()));
  Objet gardes = verifie(PyList_New(0));
  if (PyList_Append(gardes.pointeur(), une_garde.pointeur()) != 0) interne::lever_erreur_courante();

  Objet options = verifie(PyDict_New());
  poser(options, "api_key", texte_python(cle));
  poser(options, "base_url", texte_python(adresse));
  poser(options, "http_client", http);
  poser(options, "open_telemetry", Objet::emprunter(Py_False));
  poser(options, "middleware", gardes);
  if (silence_max) poser(options, "timeout", delais(module, *silence_max));
  etat_->client = appeler(attribut(module.pointeur(), "Anthropic"), options);
}

Client::~Client() {
  // `client` is touched only while the interpreter runs, since closing it is a Python call.
  if (interpreteur_en_arret() || etat_->client.vide()) return;
  AvecGil gil;
  ExceptionGardee gardee;
  PyObject* resultat = PyObject_CallMethod(etat_->client.pointeur(), "close", nullptr);
  if (resultat == nullptr) PyErr_Clear();
  Py_XDECREF(resultat);
}

void Client::creer(const Requete& requete) {
  garder(etat_->coupure, [&] {
    Objet messages = attribut(etat_->client.pointeur(), "messages");
    appeler(attribut(messages.pointeur(), "create"), parametres(requete, false));
  });
}

std::unique_ptr<FluxMessages> Client::ouvrir_flux(const Requete& requete) {
  return garder(etat_->coupure, [&] {
    Objet messages = attribut(etat_->client.pointeur(), "messages");
    auto etat = std::make_unique<FluxMessages::Etat>();
    etat->coupure = etat_->coupure;
    etat->gestionnaire =
        appeler(attribut(messages.pointeur(), "stream"), parametres(requete, true));
    // `messages.stream` only prepares the request; entering the scope sends it, so connection and
    // status errors arise here.
    etat->flux = verifie(PyObject_CallMethod(etat->gestionnaire.pointeur(), "__enter__", nullptr));
    etat->evenements = verifie(PyObject_GetIter(etat->flux.pointeur()));
    return std::make_unique<FluxMessages>(std::move(etat));
  });
}

// Does not go through garder, whose call may be in progress on another thread: it acts on the cut
// alone and leaves the Python client untouched.
void Client::couper() {
  etat_->coupure.couper();
}

void Client::reprendre() {
  etat_->coupure.reprendre();
}

FluxMessages::FluxMessages(std::unique_ptr<Etat> etat) : etat_(std::move(etat)) {}

// Closes a stream given up before message_final. It calls sortir directly, because garder would
// refuse after a cut and leave the response open.
FluxMessages::~FluxMessages() {
  if (etat_->sorti || interpreteur_en_arret()) return;
  AvecGil gil;
  ExceptionGardee gardee;
  try {
    sortir();
  } catch (const ErreurPython&) {
    // The stream is given up: how its closing went no longer matters.
  }
}

void FluxMessages::sortir() {
  if (etat_->sorti) return;
  etat_->sorti = true;
  // The iterator is released before the scope that it reads from is left.
  etat_->evenements = Objet();
  quitter(etat_->gestionnaire);
}

std::optional<Evenement> FluxMessages::suivant() {
  return garder(etat_->coupure, [&]() -> std::optional<Evenement> {
    PyObject* brut = PyIter_Next(etat_->evenements.pointeur());
    // PyIter_Next returns null both at the end and on failure; only a pending error tells them
    // apart.
    if (brut == nullptr) {
      if (PyErr_Occurred() != nullptr) interne::lever_erreur_courante();
      if (etat_->coupure.coupee()) throw ErreurCoupure();  // the cut ended the body early
      return std::nullopt;
    }
    Objet evenement = Objet::prendre(brut);
    Evenement lu;
    lu.type = texte_de(lire(brut, "type"));
    if (lu.type == "content_block_start") {
      lu.type_bloc = texte_de(lire(lire(brut, "content_block").pointeur(), "type"));
    } else if (lu.type == "content_block_delta") {
      Objet delta = lire(brut, "delta");
      lu.type_delta = texte_de(lire(delta.pointeur(), "type"));
      // A delta without `text`, such as a tool's partial JSON, leaves this empty; `type_delta`
      // tells which kind it was.
      lu.texte = texte_de(lire(delta.pointeur(), "text"));
    }
    return lu;
  });
}

MessageFinal FluxMessages::message_final() {
  return garder(etat_->coupure, [&] {
    Objet final =
        verifie(PyObject_CallMethod(etat_->flux.pointeur(), "get_final_message", nullptr));
    MessageFinal lu{Blocs(attribut(final.pointeur(), "content")),
                    texte_de(lire(final.pointeur(), "stop_reason")),
                    usage_de(lire(final.pointeur(), "usage").pointeur())};
    // Everything needed has been read by now, and Blocs holds its own reference to the content, so
    // the blocks outlive the stream.
    sortir();
    return lu;
  });
}

}  // namespace hote::anthropic
