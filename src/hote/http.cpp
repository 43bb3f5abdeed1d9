#include "hote/http.hpp"

#include <mutex>
#include <utility>

#include "hote/interne.hpp"

namespace hote {

struct ClientHttp::Etat {
  std::mutex verrou;
  bool coupe = false;
  Objet client;  ///< httpx.Client, made by the first request
  Objet prise;   ///< the socket of the connection in use, shut down by a cut
};

namespace {

using interne::attribut;
using interne::importer;
using interne::verifie;

using EtatPartage = std::shared_ptr<ClientHttp::Etat>;

constexpr const char* NOM_CAPSULE = "tavelune.ClientHttp";

// httpcore's trace events after which its stream holds the socket to shut down on a cut: the
// TLS socket replaces the plain one, which it has detached.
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

void liberer_capsule(PyObject* capsule) {
  delete static_cast<EtatPartage*>(PyCapsule_GetPointer(capsule, NOM_CAPSULE));
}

// The trace hook of one request: keeps the socket in use, and ends the request once cut.
PyObject* suivre(PyObject* capsule, PyObject* arguments) {
  try {
    auto& etat = **static_cast<EtatPartage*>(PyCapsule_GetPointer(capsule, NOM_CAPSULE));
    PyObject* nom = nullptr;
    PyObject* info = nullptr;
    if (PyArg_ParseTuple(arguments, "OO", &nom, &info) == 0) return nullptr;
    const std::string evenement = interne::texte_cpp(nom);
    Objet prise;
    if ((evenement == CONNEXION_FAITE || evenement == CHIFFREMENT_FAIT) && PyDict_Check(info)) {
      if (PyObject* flux = PyDict_GetItemString(info, "return_value"))
        prise = verifie(PyObject_CallMethod(flux, "get_extra_info", "s", "socket"));
    }
    bool coupe = false;
    Objet ancienne;
    {
      std::lock_guard garde(etat.verrou);
      coupe = etat.coupe;
      if (!prise.vide()) ancienne = std::exchange(etat.prise, prise);
    }
    if (coupe) {
      if (!prise.vide()) fermer_prise(prise);
      PyErr_SetString(PyExc_ConnectionAbortedError, "requête HTTP coupée");
      return nullptr;
    }
    Py_RETURN_NONE;
  } catch (const ErreurPython& e) {
    PyErr_SetRaisedException(Py_NewRef(e.exception().pointeur()));
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}

PyMethodDef DEFINITION_SUIVI = {"suivre", suivre, METH_VARARGS, nullptr};

Objet suivi(const EtatPartage& etat) {
  Objet capsule = verifie(PyCapsule_New(new EtatPartage(etat), NOM_CAPSULE, liberer_capsule));
  return verifie(PyCFunction_New(&DEFINITION_SUIVI, capsule.pointeur()));
}

void poser(const Objet& dictionnaire, const char* cle, const Objet& valeur) {
  if (PyDict_SetItemString(dictionnaire.pointeur(), cle, valeur.pointeur()) != 0)
    interne::lever_erreur_courante();
}

Objet nouveau_client(std::chrono::duration<double> delai) {
  Objet httpx = importer("httpx");
  Objet limite = verifie(
      PyObject_CallFunction(attribut(httpx.pointeur(), "Timeout").pointeur(), "d", delai.count()));
  Objet options = verifie(PyDict_New());
  poser(options, "timeout", limite);
  poser(options, "follow_redirects", Objet::emprunter(Py_False));
  Objet sans_argument = verifie(PyTuple_New(0));
  return verifie(PyObject_Call(attribut(httpx.pointeur(), "Client").pointeur(),
                               sans_argument.pointeur(), options.pointeur()));
}

}  // namespace

ClientHttp::ClientHttp(std::chrono::duration<double> delai)
    : delai_(delai), etat_(std::make_shared<Etat>()) {}

ClientHttp::~ClientHttp() {
  if (interpreteur_en_arret()) return;
  AvecGil gil;
  Objet client;
  {
    std::lock_guard garde(etat_->verrou);
    client = std::exchange(etat_->client, Objet());
  }
  if (client.vide()) return;
  PyObject* resultat = PyObject_CallMethod(client.pointeur(), "close", nullptr);
  if (resultat == nullptr) PyErr_Clear();
  Py_XDECREF(resultat);
}

int ClientHttp::poster_json(const std::string& adresse, std::string_view corps) {
  if (interpreteur_en_arret()) throw ErreurCoupure();
  AvecGil gil;
  Objet client;
  {
    std::lock_guard garde(etat_->verrou);
    if (etat_->coupe) throw ErreurCoupure();
    client = etat_->client;
  }
  if (client.vide()) {
    client = nouveau_client(delai_);
    std::lock_guard garde(etat_->verrou);
    etat_->client = client;
  }

  Objet entetes = verifie(PyDict_New());
  poser(entetes, "content-type", interne::texte_python("application/json"));
  Objet extensions = verifie(PyDict_New());
  poser(extensions, "trace", suivi(etat_));
  Objet options = verifie(PyDict_New());
  poser(options, "content",
        verifie(PyBytes_FromStringAndSize(corps.data(), static_cast<Py_ssize_t>(corps.size()))));
  poser(options, "headers", entetes);
  poser(options, "extensions", extensions);
  Objet arguments = verifie(PyTuple_Pack(1, interne::texte_python(adresse).pointeur()));

  try {
    Objet reponse = verifie(PyObject_Call(attribut(client.pointeur(), "post").pointeur(),
                                          arguments.pointeur(), options.pointeur()));
    const long statut = PyLong_AsLong(attribut(reponse.pointeur(), "status_code").pointeur());
    if (statut == -1 && PyErr_Occurred() != nullptr) interne::lever_erreur_courante();
    return static_cast<int>(statut);
  } catch (const ErreurPython&) {
    std::lock_guard garde(etat_->verrou);
    if (etat_->coupe) throw ErreurCoupure();
    throw;
  }
}

void ClientHttp::couper() {
  if (interpreteur_en_arret()) return;
  AvecGil gil;
  Objet prise;
  {
    std::lock_guard garde(etat_->verrou);
    etat_->coupe = true;
    prise = etat_->prise;
  }
  if (!prise.vide()) fermer_prise(prise);
}

}  // namespace hote
