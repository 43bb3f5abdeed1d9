#include "hote/trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "hote/interne.hpp"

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

void imprimer(const std::exception_ptr& erreur) {
  try {
    std::rethrow_exception(erreur);
  } catch (const ErreurPython& e) {
    AvecGil gil;
    Objet module = Objet::prendre(PyImport_ImportModule("traceback"));
    if (!module.vide()) {
      Objet resultat = Objet::prendre(
          PyObject_CallMethod(module.pointeur(), "print_exception", "O", e.exception().pointeur()));
      if (!resultat.vide()) return;
    }
    PyErr_Clear();
    std::fprintf(stderr, "%s: %s\n", e.classe().c_str(), e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Erreur : %s\n", e.what());
  } catch (...) {
    std::fputs("Erreur inconnue\n", stderr);
  }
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
