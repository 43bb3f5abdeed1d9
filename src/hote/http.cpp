/*
 * Sends HTTP requests through the interpreter's httpx and lets another thread cut them short. Each
 * request carries a trace hook that records the connection's socket in a state shared with the
 * Coupure; a cut sets a flag there and shuts that socket down. The request methods run inside
 * garder, which turns whatever the interrupted call raised into ErreurCoupure. A streamed reply
 * shares its client's Coupure, so cutting the client also ends the reading of the body. Locks are
 * taken after the GIL and released before Python code is called.
 */
#include "hote/http.hpp"

#include <mutex>
#include <utility>

#include "hote/interne.hpp"

namespace hote {

// Shared by the copies of a Coupure and by the trace hooks made from it; verrou guards both other
// fields.
struct Coupure::Etat {
  std::mutex verrou;
  bool coupe = false;
  Objet prise;  ///< the socket of the connection in use, shut down by a cut
};

struct ClientHttp::Etat {
  std::mutex verrou;
  Objet client;  ///< httpx.Client, made by the first request
  Coupure coupure;
};

// morceaux stays empty until the first lire; coupure is a copy that shares the state of the
// client's own.
struct ReponseEnFlux::Etat {
  Objet reponse;
  Objet morceaux;  ///< the body's iterator of bytes
  int statut = 0;
  Coupure coupure;
};

namespace {

using interne::attribut;
using interne::ExceptionGardee;
using interne::importer;
using interne::verifie;

using EtatCoupure = std::shared_ptr<Coupure::Etat>;

// PyCapsule_GetPointer compares this name with the one given at creation, so both sides must use
// the same constant.
constexpr const char* NOM_CAPSULE = "tavelune.Coupure";

// httpcore's trace events after which its stream holds the socket to shut down on a cut: the
// TLS socket replaces the plain one, which it has detached. A pooled connection sends no such
// event again, so the socket is kept from one request to the next.
constexpr std::string_view CONNEXION_FAITE = "connection.connect_tcp.complete";
constexpr std::string_view CHIFFREMENT_FAIT = "connection.start_tls.complete";

// Shutting a socket down wakes the thread blocked on it, where closing it would not.
void fermer_prise(const Objet& prise) {
  Objet module_socket = importer("socket");
  Objet mode = attribut(module_socket.pointeur(), "SHUT_RDWR");
  PyObject* resultat = PyObject_CallMethod(prise.pointeur(), "shutdown", "O", mode.pointeur());
  if (resultat == nullptr) PyErr_Clear();  // already closed: nothing left to wake
  Py_XDECREF(resultat);
}

// Drops the hook's share of the state. The capsule owns a shared_ptr on the heap, so a hook that
// httpx still holds stays valid after the Coupure itself is gone.
void liberer_capsule(PyObject* capsule) {
  delete static_cast<EtatCoupure*>(PyCapsule_GetPointer(capsule, NOM_CAPSULE));
}

// The trace hook of one request: keeps the socket in use, and ends the request once cut.
PyObject* suivre(PyObject* capsule, PyObject* arguments) {
  try {
    auto& etat = **static_cast<EtatCoupure*>(PyCapsule_GetPointer(capsule, NOM_CAPSULE));
    PyObject* nom = nullptr;
    PyObject* info = nullptr;
    // A failed parse has already set the Python exception, so returning null is enough.
    if (PyArg_ParseTuple(arguments, "OO", &nom, &info) == 0) return nullptr;
    const std::string evenement = interne::texte_cpp(nom);
    Objet prise;
    if ((evenement == CONNEXION_FAITE || evenement == CHIFFREMENT_FAIT) && PyDict_Check(info)) {
      // The reference is borrowed from info, so it is not released here; a missing key gives null
      // without an exception.
      if (PyObject* flux = PyDict_GetItemString(info, "return_value"))
        prise = verifie(PyObject_CallMethod(flux, "get_extra_info", "s", "socket"));
    }
    bool coupe = false;
    Objet ancienne;
    {
      // Reading the flag and storing the socket under one lock leaves no gap for a cut: either
      // couper finds the new socket and shuts it down, or this call sees the flag. The previous
      // socket is dropped only after the lock is released, since freeing a Python object can run
      // other code.
      std::lock_guard garde(etat.verrou);
      coupe = etat.coupe;
      if (!prise.vide()) ancienne = std::exchange(etat.prise, prise);
    }
    // A cut stops the next step from starting; the end of a step under way, and closing, must
    // go through, or the clean-up of a cut request would raise in turn.
    const bool debut =
        evenement.ends_with(".started") && evenement.find("close") == std::string::npos;
    // Once cut, "http11.send_request_headers.started" raises, while
    // "http11.send_request_headers.complete" and "http11.response_closed.started" go through.
    if (coupe && debut) {
      if (!prise.vide()) fermer_prise(prise);
      PyErr_SetString(PyExc_ConnectionAbortedError, "requête HTTP coupée");
      return nullptr;
    }
    Py_RETURN_NONE;
  } catch (const ErreurPython& e) {
    // PyErr_SetRaisedException steals a reference, hence the new one. The Python exception itself
    // is put back, so httpcore and httpx see its real type.
    PyErr_SetRaisedException(Py_NewRef(e.exception().pointeur()));
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}

// Must outlive the functions made from it: PyCFunction_New keeps a pointer to the definition, not
// a copy.
PyMethodDef DEFINITION_SUIVI = {"suivre", suivre, METH_VARARGS, nullptr};

void poser(const Objet& dictionnaire, const char* cle, const Objet& valeur) {
  if (PyDict_SetItemString(dictionnaire.pointeur(), cle, valeur.pointeur()) != 0)
    interne::lever_erreur_courante();
}

Objet appeler(const Objet& fonction, const Objet& arguments, const Objet& options) {
  return verifie(PyObject_Call(fonction.pointeur(), arguments.pointeur(), options.pointeur()));
}

// The positional argument of httpx.Timeout is the default for all four limits and the connect
// keyword overrides one. With connexion 2 s and attente 30 s, connecting gets 2 s, and reading,
// writing and waiting for a pooled connection get 30 s each.
Objet nouveau_client(const ClientHttp::Options& options) {
  Objet httpx = importer("httpx");
  Objet attente =
      verifie(PyTuple_Pack(1, verifie(PyFloat_FromDouble(options.attente.count())).pointeur()));
  Objet connexion = verifie(PyDict_New());
  poser(connexion, "connect", verifie(PyFloat_FromDouble(options.connexion.count())));
  Objet limite = appeler(attribut(httpx.pointeur(), "Timeout"), attente, connexion);
  Objet parametres = verifie(PyDict_New());
  poser(parametres, "timeout", limite);
  poser(parametres, "follow_redirects", Objet::emprunter(Py_False));
  poser(parametres, "trust_env", Objet::emprunter(options.environnement ? Py_True : Py_False));
  Objet sans_argument = verifie(PyTuple_New(0));
  return appeler(attribut(httpx.pointeur(), "Client"), sans_argument, parametres);
}

// A name given twice keeps its last value, as a dict holds one value for a key; names that differ
// only in case remain separate keys here.
Objet dictionnaire_entetes(const Entetes& entetes) {
  Objet dictionnaire = verifie(PyDict_New());
  for (const auto& [nom, valeur] : entetes)
    poser(dictionnaire, nom.c_str(), interne::texte_python(valeur));
  return dictionnaire;
}

// Fails the same way for a cut as for its own refusal: a cut shows through as whatever the
// interrupted read raised, or as an early end of the body.
template <class Action>
auto garder(const Coupure& coupure, Action&& action) {
  if (coupure.coupee()) throw ErreurCoupure();
  try {
    // An ErreurCoupure thrown by the action itself passes straight through, as only ErreurPython
    // is caught.
    return action();
  } catch (const ErreurPython&) {
    if (coupure.coupee()) throw ErreurCoupure();
    throw;
  }
}

// An error raised by close is dropped. Clearing it would also lose an exception already pending,
// so callers set that aside first with ExceptionGardee.
void fermer_objet(const Objet& objet) {
  if (objet.vide()) return;
  PyObject* resultat = PyObject_CallMethod(objet.pointeur(), "close", nullptr);
  if (resultat == nullptr) PyErr_Clear();
  Py_XDECREF(resultat);
}

}  // namespace

Coupure::Coupure() : etat_(std::make_shared<Etat>()) {}

void Coupure::couper() {
  if (interpreteur_en_arret()) return;
  AvecGil gil;
  ExceptionGardee gardee;
  Objet prise;
  {
    // The flag is set even when no socket is known yet; the hook then stops the request at its
    // next step. The shutdown waits until the lock is released: Python may give up the GIL during
    // that call, and a hook that took the GIL and then waited for verrou would block both threads.
    std::lock_guard garde(etat_->verrou);
    etat_->coupe = true;
    prise = etat_->prise;
  }
  if (!prise.vide()) fermer_prise(prise);
}

// Clears the flag only and leaves the recorded socket in place. ClientHttp does not call it, so a
// cut client stays cut.
void Coupure::reprendre() {
  std::lock_guard garde(etat_->verrou);
  etat_->coupe = false;
}

bool Coupure::coupee() const {
  std::lock_guard garde(etat_->verrou);
  return etat_->coupe;
}

// The function holds the capsule and the capsule holds a share of the state, so the hook does not
// depend on the life of this object.
Objet Coupure::suivi() const {
  Objet capsule = verifie(PyCapsule_New(new EtatCoupure(etat_), NOM_CAPSULE, liberer_capsule));
  return verifie(PyCFunction_New(&DEFINITION_SUIVI, capsule.pointeur()));
}

EchecHttp decrire_echec_http(const Objet& exception) {
  AvecGil gil;
  Objet httpx = importer("httpx");
  const auto est = [&](const char* classe) {
    const int resultat =
        PyObject_IsInstance(exception.pointeur(), attribut(httpx.pointeur(), classe).pointeur());
    // A failed check counts as no match, and its error is cleared so that the next check starts
    // clean.
    if (resultat < 0) PyErr_Clear();
    return resultat > 0;
  };
  // The order matters: HTTPStatusError, ConnectError, TimeoutException and UnsupportedProtocol all
  // derive from HTTPError, which therefore comes last. A ConnectTimeout is a TimeoutException and
  // not a ConnectError, so it is reported as delai.
  if (est("HTTPStatusError")) {
    Objet reponse = attribut(exception.pointeur(), "response");
    const long statut = PyLong_AsLong(attribut(reponse.pointeur(), "status_code").pointeur());
    // -1 is both a possible value and the error mark of PyLong_AsLong; only the pending exception
    // tells them apart.
    if (statut == -1 && PyErr_Occurred() != nullptr) interne::lever_erreur_courante();
    return {EchecHttp::Genre::statut, static_cast<int>(statut)};
  }
  if (est("ConnectError")) return {EchecHttp::Genre::connexion};
  if (est("TimeoutException")) return {EchecHttp::Genre::delai};
  if (est("InvalidURL") || est("UnsupportedProtocol")) return {EchecHttp::Genre::adresse};
  if (est("HTTPError")) return {EchecHttp::Genre::transport};
  return {};
}

ClientHttp::ClientHttp(std::chrono::duration<double> delai)
    : ClientHttp(Options{delai, delai, true}) {}

ClientHttp::ClientHttp(const Options& options)
    : options_(options), etat_(std::make_shared<Etat>()) {}

ClientHttp::~ClientHttp() {
  // The GIL can no longer be taken once the interpreter is stopping, so the client is then left
  // unclosed.
  if (interpreteur_en_arret()) return;
  AvecGil gil;
  ExceptionGardee gardee;
  Objet client;
  {
    std::lock_guard garde(etat_->verrou);
    // Emptied under the lock but closed outside it, because close runs Python code.
    client = std::exchange(etat_->client, Objet());
  }
  fermer_objet(client);
}

namespace {

// Returns the kept client, or builds one and keeps it so that later requests reuse its
// connections. The lock is not held while building, which runs Python code; this relies on one
// thread at a time making requests.
Objet client_de(const std::shared_ptr<ClientHttp::Etat>& etat, const ClientHttp::Options& options) {
  Objet client;
  {
    std::lock_guard garde(etat->verrou);
    client = etat->client;
  }
  if (client.vide()) {
    client = nouveau_client(options);
    std::lock_guard garde(etat->verrou);
    etat->client = client;
  }
  return client;
}

Objet extensions_de(const Coupure& coupure) {
  Objet extensions = verifie(PyDict_New());
  poser(extensions, "trace", coupure.suivi());
  return extensions;
}

}  // namespace

int ClientHttp::poster_json(const std::string& adresse, std::string_view corps) {
  if (interpreteur_en_arret()) throw ErreurCoupure();
  AvecGil gil;
  return garder(etat_->coupure, [&] {
    Objet client = client_de(etat_, options_);
    Objet entetes = verifie(PyDict_New());
    // httpx sets no content type for raw content, so it is given here.
    poser(entetes, "content-type", interne::texte_python("application/json"));
    Objet parametres = verifie(PyDict_New());
    poser(parametres, "content",
          verifie(PyBytes_FromStringAndSize(corps.data(), static_cast<Py_ssize_t>(corps.size()))));
    poser(parametres, "headers", entetes);
    poser(parametres, "extensions", extensions_de(etat_->coupure));
    Objet arguments = verifie(PyTuple_Pack(1, interne::texte_python(adresse).pointeur()));
    Objet reponse = appeler(attribut(client.pointeur(), "post"), arguments, parametres);
    // No raise_for_status here: a 404 comes back as 404, not as an exception.
    const long statut = PyLong_AsLong(attribut(reponse.pointeur(), "status_code").pointeur());
    if (statut == -1 && PyErr_Occurred() != nullptr) interne::lever_erreur_courante();
    return static_cast<int>(statut);
  });
}

std::string ClientHttp::obtenir(const std::string& adresse, const Entetes& entetes) {
  if (interpreteur_en_arret()) throw ErreurCoupure();
  AvecGil gil;
  return garder(etat_->coupure, [&] {
    Objet client = client_de(etat_, options_);
    Objet parametres = verifie(PyDict_New());
    poser(parametres, "headers", dictionnaire_entetes(entetes));
    poser(parametres, "extensions", extensions_de(etat_->coupure));
    Objet arguments = verifie(PyTuple_Pack(1, interne::texte_python(adresse).pointeur()));
    Objet reponse = appeler(attribut(client.pointeur(), "get"), arguments, parametres);
    // Redirects are not followed and raise_for_status refuses them too, so a 302 throws just as a
    // 404 does.
    verifie(PyObject_CallMethod(reponse.pointeur(), "raise_for_status", nullptr));
    return interne::texte_cpp(attribut(reponse.pointeur(), "text").pointeur());
  });
}

std::unique_ptr<ReponseEnFlux> ClientHttp::poster_en_flux(const std::string& adresse,
                                                          const Entetes& entetes,
                                                          const socle::Json& corps) {
  if (interpreteur_en_arret()) throw ErreurCoupure();
  AvecGil gil;
  return garder(etat_->coupure, [&] {
    Objet client = client_de(etat_, options_);
    Objet json = importer("json");
    // httpx's json parameter wants Python objects, so the value is written as text and parsed
    // again by Python's json.
    Objet valeur = verifie(PyObject_CallMethod(
        json.pointeur(), "loads", "O",
        interne::texte_python(socle::ecrire_json(corps, {.ascii = false})).pointeur()));
    Objet parametres = verifie(PyDict_New());
    poser(parametres, "json", valeur);
    poser(parametres, "headers", dictionnaire_entetes(entetes));
    poser(parametres, "extensions", extensions_de(etat_->coupure));
    Objet arguments = verifie(PyTuple_Pack(2, interne::texte_python("POST").pointeur(),
                                           interne::texte_python(adresse).pointeur()));
    // Built and sent in two steps because streaming is an option of send; post would read the
    // whole body first.
    Objet requete = appeler(attribut(client.pointeur(), "build_request"), arguments, parametres);
    Objet options_envoi = verifie(PyDict_New());
    poser(options_envoi, "stream", Objet::emprunter(Py_True));
    Objet seule = verifie(PyTuple_Pack(1, requete.pointeur()));
    auto etat = std::make_unique<ReponseEnFlux::Etat>();
    etat->coupure = etat_->coupure;
    etat->reponse = appeler(attribut(client.pointeur(), "send"), seule, options_envoi);
    // An error status does not throw: a 500 yields a reply whose statut is 500 and whose body can
    // be read.
    const long statut = PyLong_AsLong(attribut(etat->reponse.pointeur(), "status_code").pointeur());
    if (statut == -1 && PyErr_Occurred() != nullptr) interne::lever_erreur_courante();
    etat->statut = static_cast<int>(statut);
    return std::make_unique<ReponseEnFlux>(std::move(etat));
  });
}

void ClientHttp::couper() {
  etat_->coupure.couper();
}

ReponseEnFlux::ReponseEnFlux(std::unique_ptr<Etat> etat) : etat_(std::move(etat)) {}

ReponseEnFlux::~ReponseEnFlux() {
  fermer();
}

int ReponseEnFlux::statut() const {
  // Kept since the head arrived, so it needs no GIL and still answers after fermer.
  return etat_->statut;
}

std::optional<std::string> ReponseEnFlux::lire() {
  if (interpreteur_en_arret()) throw ErreurCoupure();
  AvecGil gil;
  return garder(etat_->coupure, [&]() -> std::optional<std::string> {
    // One iterator serves the whole body: httpx refuses to iterate a stream a second time.
    if (etat_->morceaux.vide())
      etat_->morceaux =
          verifie(PyObject_CallMethod(etat_->reponse.pointeur(), "iter_bytes", nullptr));
    // Null means either the end of the body or a failure; only the latter leaves an exception
    // pending.
    PyObject* morceau = PyIter_Next(etat_->morceaux.pointeur());
    if (morceau == nullptr) {
      if (PyErr_Occurred() != nullptr) interne::lever_erreur_courante();
      if (etat_->coupure.coupee()) throw ErreurCoupure();  // the cut ended the body early
      return std::nullopt;
    }
    // Takes over the new reference, which keeps the buffer alive until its bytes are copied below.
    Objet garde = Objet::prendre(morceau);
    char* octets = nullptr;
    Py_ssize_t taille = 0;
    if (PyBytes_AsStringAndSize(morceau, &octets, &taille) != 0) interne::lever_erreur_courante();
    return std::string(octets, static_cast<std::size_t>(taille));
  });
}

std::string ReponseEnFlux::texte() {
  if (interpreteur_en_arret()) throw ErreurCoupure();
  AvecGil gil;
  return garder(etat_->coupure, [&] {
    // httpx refuses text on a streamed reply until read has loaded the body.
    verifie(PyObject_CallMethod(etat_->reponse.pointeur(), "read", nullptr));
    return interne::texte_cpp(attribut(etat_->reponse.pointeur(), "text").pointeur());
  });
}

void ReponseEnFlux::fermer() {
  // A second call finds reponse empty and returns, so the destructor does nothing after an
  // explicit fermer.
  if (!etat_ || etat_->reponse.vide() || interpreteur_en_arret()) return;
  AvecGil gil;
  // This may run while an exception unwinds, and the close below must not replace it.
  ExceptionGardee gardee;
  etat_->morceaux = Objet();
  fermer_objet(std::exchange(etat_->reponse, Objet()));
}

}  // namespace hote
