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
  const std::unique_ptr<char, decltype(&std::free)> nom(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &etat), &std::free);
  if (etat == 0 && nom) return nom.get();
#endif
  return type.name();
}

}  // namespace

namespace {

/// The trace of `erreur` written to `flux` (a text stream of the interpreter), or to the C
/// library's standard error when there is none.
void ecrire(const std::exception_ptr& erreur, PyObject* flux) {
  std::string texte;
  try {
    std::rethrow_exception(erreur);
  } catch (const ErreurPython& e) {
    AvecGil gil;
    Objet module = Objet::prendre(PyImport_ImportModule("traceback"));
    if (!module.vide()) {
      Objet imprimer = Objet::prendre(PyObject_GetAttrString(module.pointeur(), "print_exception"));
      Objet arguments = Objet::prendre(PyTuple_Pack(1, e.exception().pointeur()));
      Objet options = Objet::prendre(PyDict_New());
      if (!imprimer.vide() && !arguments.vide() && !options.vide() &&
          (flux == nullptr || PyDict_SetItemString(options.pointeur(), "file", flux) == 0)) {
        Objet resultat = Objet::prendre(
            PyObject_Call(imprimer.pointeur(), arguments.pointeur(), options.pointeur()));
        if (!resultat.vide()) return;
      }
    }
    PyErr_Clear();
    texte = e.classe() + ": " + e.what() + "\n";
  } catch (const std::exception& e) {
    texte = std::string("Erreur : ") + e.what() + "\n";
  } catch (...) {
    texte = "Erreur inconnue\n";
  }
  if (flux != nullptr) {
    AvecGil gil;
    Objet ecrit = Objet::prendre(PyObject_CallMethod(flux, "write", "s", texte.c_str()));
    if (!ecrit.vide()) return;
    PyErr_Clear();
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

Origine origine(const std::exception_ptr& erreur) {
  try {
    std::rethrow_exception(erreur);
  } catch (const ErreurPython& e) {
    Origine sortie{e.classe(), {}};
    AvecGil gil;
    PyObject* trace = PyException_GetTraceback(e.exception().pointeur());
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
      sortie.fonction.clear();
    }
    return sortie;
  } catch (const std::exception& e) {
    return {nom_du_type(typeid(e)), {}};
  } catch (...) {
    return {"inconnue", {}};
  }
}

}  // namespace hote::trace
