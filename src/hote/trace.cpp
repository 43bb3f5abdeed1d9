/*
 * Turns a caught exception into text for reports: a printed trace, a bare message, or a class name
 * with its innermost frame. The functions rethrow the pointer they receive and sort it by catch
 * clauses, so it must not be null. Both printing functions end in one writer, which builds the
 * whole text first and then looks for a stream that accepts it, down to C's own stderr.
 */
#include "hote/trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "hote/interne.hpp"
#include "hote/interpreteur.hpp"

namespace hote::trace {
namespace {

/// The type's name as its source writes it: some compilers give `type_info` only its mangled
/// form.
std::string nom_du_type(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
  int etat = 0;
  // The demangler allocates its result with malloc, hence free as the deleter.
  const std::unique_ptr<char, decltype(&std::free)> nom(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &etat), &std::free);
  if (etat == 0 && nom) return nom.get();
#endif
  return type.name();
}

}  // namespace

namespace {

/// The trace of `erreur` written to `flux` (a text stream of the interpreter), or to the
/// interpreter's standard error when there is none. Written in one piece: two threads that fail
/// at once never mix their lines.
void ecrire(const std::exception_ptr& erreur, PyObject* flux) {
  std::string texte;
  bool de_python = false;
  try {
    std::rethrow_exception(erreur);
  } catch (const ErreurPython& e) {
    de_python = true;
    AvecGil gil;
    Objet module = Objet::prendre(PyImport_ImportModule("traceback"));
    Objet lignes = module.vide()
                       ? Objet()
                       : Objet::prendre(PyObject_CallMethod(module.pointeur(), "format_exception",
                                                            "O", e.exception().pointeur()));
    Objet vide = Objet::prendre(PyUnicode_FromString(""));
    Objet joint = lignes.vide() || vide.vide()
                      ? Objet()
                      : Objet::prendre(PyUnicode_Join(vide.pointeur(), lignes.pointeur()));
    const char* utf8 = joint.vide() ? nullptr : PyUnicode_AsUTF8(joint.pointeur());
    // When any step of the formatting failed, the class and message still make one line, so the
    // failure is reported without its trace.
    if (utf8 != nullptr)
      texte = utf8;
    else
      texte = e.classe() + ": " + e.what() + "\n";
    // Drops what a failed formatting step left pending; the write below must start with no error
    // set.
    PyErr_Clear();
  } catch (const std::exception& e) {
    texte = std::string("Erreur : ") + e.what() + "\n";
  } catch (...) {
    texte = "Erreur inconnue\n";
  }
  // A failure that is not Python's, with no stream given, skips the interpreter and the GIL
  // altogether and goes straight to C's stderr.
  if (flux != nullptr || de_python) {
    AvecGil gil;
    // sys.stderr can be missing or None, as in a Windows process without a console.
    PyObject* cible = flux != nullptr ? flux : PySys_GetObject("stderr");  // borrowed
    if (cible != nullptr && cible != Py_None) {
      Objet ecrit = Objet::prendre(PyObject_CallMethod(cible, "write", "s", texte.c_str()));
      if (!ecrit.vide()) {
        // The text has been accepted by now, so a failed flush is ignored rather than printing it
        // a second time below.
        Objet vide = Objet::prendre(PyObject_CallMethod(cible, "flush", nullptr));
        PyErr_Clear();
        return;
      }
      PyErr_Clear();
    }
  }
  std::fputs(texte.c_str(), stderr);
}

}  // namespace

void imprimer(const std::exception_ptr& erreur) {
  ecrire(erreur, nullptr);
}

void imprimer(const std::exception_ptr& erreur, const std::filesystem::path& journal) {
  Objet flux;
  try {
    flux = interpreteur::journal(journal);
  } catch (...) {
    // A log that cannot be opened leaves standard error.
  }
  ecrire(erreur, flux.pointeur());
}

std::string message(const std::exception_ptr& erreur) {
  try {
    std::rethrow_exception(erreur);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return {};
  }
}

Origine origine(const std::exception_ptr& erreur) {
  try {
    std::rethrow_exception(erreur);
  } catch (const ErreurPython& e) {
    Origine sortie{e.classe(), {}};
    AvecGil gil;
    PyObject* trace = PyException_GetTraceback(e.exception().pointeur());
    // An exception that was never raised through a frame has no trace: only its class is given.
    if (trace == nullptr) return sortie;
    Objet courant = Objet::prendre(trace);
    while (true) {
      Objet suivant = Objet::prendre(PyObject_GetAttrString(courant.pointeur(), "tb_next"));
      if (suivant.vide() || suivant.pointeur() == Py_None) break;
      courant = std::move(suivant);
    }
    PyErr_Clear();
    try {
      Objet cadre = interne::attribut(courant.pointeur(), "tb_frame");
      Objet code = interne::attribut(cadre.pointeur(), "f_code");
      Objet nom = interne::attribut(code.pointeur(), "co_name");
      Objet ligne = interne::attribut(courant.pointeur(), "tb_lineno");
      sortie.fonction =
          interne::texte_cpp(nom.pointeur()) + ":" + interne::representation(ligne.pointeur());
    } catch (const ErreurPython&) {
      // The class name is already known and still returned; only the place is given up.
      sortie.fonction.clear();
    }
    return sortie;
  } catch (const std::exception& e) {
    // typeid on the reference gives the class actually thrown, not std::exception.
    return {nom_du_type(typeid(e)), {}};
  } catch (...) {
    return {"inconnue", {}};
  }
}

}  // namespace hote::trace
