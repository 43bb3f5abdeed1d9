/*
 * Wraps C++ functions as Python callables and manages the process's standard streams, thread
 * failures and exit. appelable is the base: it stores a function in a capsule, and appeler runs it
 * with the GIL released and translates its exceptions. sur_exception_de_fil builds its hook on it,
 * and sortie_erreur_vers redirects to the stream that journal opens.
 */
#include "hote/interpreteur.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote::interpreteur {
namespace {

using Corps = std::function<void(const Objet&)>;

constexpr const char* NOM_CAPSULE = "tavelune.appelable";

void liberer(PyObject* capsule) {
  delete static_cast<Corps*>(PyCapsule_GetPointer(capsule, NOM_CAPSULE));
}

PyObject* appeler(PyObject* capsule, PyObject* arguments) {
  auto* corps = static_cast<Corps*>(PyCapsule_GetPointer(capsule, NOM_CAPSULE));
  if (corps == nullptr) return nullptr;
  // Only the first argument reaches the body, or None when there is none.
  const Objet argument =
      Objet::emprunter(PyTuple_GET_SIZE(arguments) > 0 ? PyTuple_GET_ITEM(arguments, 0) : Py_None);
  try {
    // Released so that the body can block without stopping other Python threads; it must take the
    // GIL itself to use Python objects. On an exception, unwinding destroys sans_gil before a
    // handler runs, so the handlers hold the GIL again.
    SansGil sans_gil;
    (*corps)(argument);
  } catch (const ErreurPython& e) {
    // The same Python exception goes back to the caller, while other C++ exceptions become
    // RuntimeError.
    PyErr_SetRaisedException(Py_NewRef(e.exception().pointeur()));
    return nullptr;
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
    return nullptr;
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "Erreur inconnue");
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyMethodDef DEFINITION_APPELABLE{"appelable", appeler, METH_VARARGS, nullptr};

/// The interpreter's exception as the failure that C++ code catches.
std::exception_ptr echec_de(PyObject* exception) {
  // Made pending and thrown again at once, so that the exception_ptr holds the same C++ type as
  // other interpreter failures.
  PyErr_SetRaisedException(Py_NewRef(exception));
  try {
    interne::lever_erreur_courante();
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace

Objet appelable(std::function<void(const Objet& argument)> corps) {
  AvecGil gil;
  // The capsule owns the function on the heap and frees it when the callable is dropped by its
  // last holder.
  Objet capsule =
      interne::verifie(PyCapsule_New(new Corps(std::move(corps)), NOM_CAPSULE, liberer));
  return interne::verifie(PyCFunction_New(&DEFINITION_APPELABLE, capsule.pointeur()));
}

void reserver_descripteurs_standard() {
  AvecGil gil;
  Objet os = interne::importer("os");
  Objet nul = interne::attribut(os.pointeur(), "devnull");
  Objet mode = interne::attribut(os.pointeur(), "O_RDWR");
  // A new descriptor takes the lowest free number: while that is a standard one, it stays.
  while (true) {
    Objet ouvert = interne::verifie(
        PyObject_CallMethod(os.pointeur(), "open", "(OO)", nul.pointeur(), mode.pointeur()));
    const long numero = PyLong_AsLong(ouvert.pointeur());
    // With 1 and 2 closed, the loop opens 1, then 2, and keeps both; the next open gives 3 or
    // more, which is closed, and the loop ends.
    if (numero > 2) {
      interne::verifie(PyObject_CallMethod(os.pointeur(), "close", "(O)", ouvert.pointeur()));
      return;
    }
    // os.open makes descriptors that child processes do not inherit, which standard ones should
    // be.
    interne::verifie(
        PyObject_CallMethod(os.pointeur(), "set_inheritable", "(OO)", ouvert.pointeur(), Py_True));
  }
}

bool a_une_sortie_erreur() {
  AvecGil gil;
  PyObject* flux = PySys_GetObject("stderr");
  return flux != nullptr && flux != Py_None;
}

Objet journal(const std::filesystem::path& fichier) {
  AvecGil gil;
  // Leaked: open until the process ends, whatever later replaces `sys.stderr`.
  static PyObject* flux = nullptr;
  // Only the first successful call opens a file; later calls get the same stream, whatever path
  // they give.
  if (flux == nullptr) {
    Objet builtins = interne::importer("builtins");
    Objet chemin = interne::texte_python(socle::texte_du_chemin(fichier));
    // Appends and is line-buffered, so a finished line reaches the file at once. A character that
    // UTF-8 cannot encode, such as a lone surrogate, is written as an escape instead of raising.
    Objet ouvert = interne::verifie(PyObject_CallMethod(builtins.pointeur(), "open", "(Osiss)",
                                                        chemin.pointeur(), "a", 1, "utf-8",
                                                        "backslashreplace"));
    flux = Py_NewRef(ouvert.pointeur());
  }
  return Objet::emprunter(flux);
}

void sortie_erreur_vers(const std::filesystem::path& fichier) {
  Objet flux = journal(fichier);
  AvecGil gil;
  Objet descripteur = interne::verifie(PyObject_CallMethod(flux.pointeur(), "fileno", nullptr));
  Objet os = interne::importer("os");
  // Descriptor 2 is redirected as well as sys.stderr, so what C code writes there also lands in
  // the file.
  interne::verifie(PyObject_CallMethod(os.pointeur(), "dup2", "(Oi)", descripteur.pointeur(), 2));
  if (PySys_SetObject("stderr", flux.pointeur()) < 0) interne::lever_erreur_courante();
}

void sur_exception_de_fil(std::function<void(std::exception_ptr erreur)> rapport) {
  AvecGil gil;
  Objet threading = interne::importer("threading");
  // The previous hook is kept and called at the end of the new one, so the usual trace still
  // appears.
  Objet gardee = interne::attribut(threading.pointeur(), "excepthook");
  Objet crochet = appelable([rapport = std::move(rapport), gardee](const Objet& arguments) {
    std::exception_ptr erreur;
    {
      AvecGil avec_gil;
      Objet valeur = interne::attribut(arguments.pointeur(), "exc_value");
      // threading may pass None as exc_value; there is then nothing to report.
      if (valeur.pointeur() != Py_None) erreur = echec_de(valeur.pointeur());
    }
    if (erreur) {
      try {
        // Runs without the GIL, released by appeler and taken above only to read the exception.
        rapport(erreur);
      } catch (...) {
        // A report that fails must not hide the trace below.
      }
    }
    AvecGil avec_gil;
    interne::verifie(PyObject_CallOneArg(gardee.pointeur(), arguments.pointeur()));
  });
  if (PyObject_SetAttrString(threading.pointeur(), "excepthook", crochet.pointeur()) < 0)
    interne::lever_erreur_courante();
}

void sortir_immediatement(int statut) {
  {
    AvecGil gil;
    // _Exit runs no destructors, atexit handlers or interpreter shutdown, so buffered output has
    // to be flushed by hand. A flush that fails is cleared and does not prevent the exit.
    for (const char* nom : {"stdout", "stderr"}) {
      PyObject* flux = PySys_GetObject(nom);
      if (flux == nullptr || flux == Py_None) continue;
      if (PyObject* resultat = PyObject_CallMethod(flux, "flush", nullptr))
        Py_DECREF(resultat);
      else
        PyErr_Clear();
    }
  }
  // Covers the C library's own output buffers, which Python's flush does not touch.
  std::fflush(nullptr);
  std::_Exit(statut);
}

}  // namespace hote::interpreteur
