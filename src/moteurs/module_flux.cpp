/*
 * Wraps streams and sessions as Python objects. A session's envoyer yields a FluxPython, whose
 * suivant waits for the engine without the GIL and turns each piece into a pair. Each wrapper owns
 * its C++ object, and a stream stays registered among the requests in progress for as long as its
 * wrapper lives, even when nobody is reading it.
 */
#include <nanobind/stl/unique_ptr.h>

#include "moteurs/config.hpp"
#include "moteurs/fabrique.hpp"
#include "moteurs/module.hpp"

namespace moteurs {
namespace {

/// The Python face of a stream.
class FluxPython {
 public:
  explicit FluxPython(std::unique_ptr<Flux> flux) : flux_(std::move(flux)), en_cours_(*flux_) {}

  nb::object suivant() {
    std::optional<Morceau> morceau;
    {
      // Declared before the release so that it is destroyed after the GIL is taken back: the
      // thread counts as waiting until it is really back in the interpreter.
      const EnAttente en_attente;
      nb::gil_scoped_release sans_gil;
      morceau = flux_->suivant();
    }
    if (!morceau) {
      const auto fin = flux_->valeur_finale();
      // Raised by hand to carry the final text as the exception's value, which `yield from`
      // returns. The error must be set first, since nb::python_error picks up the current one.
      PyErr_SetObject(PyExc_StopIteration, fin ? nb::str(fin->c_str()).ptr() : Py_None);
      throw nb::python_error();
    }
    if (morceau->genre == Morceau::Genre::outil) return nb::make_tuple("outil", nb::none());
    return nb::make_tuple("texte", morceau->texte);
  }

  void interrompre() {
    // The thread blocked in suivant needs the GIL to come back, and so may the cut itself.
    nb::gil_scoped_release sans_gil;
    flux_->interrompre();
  }

 private:
  std::unique_ptr<Flux> flux_;
  // Must stay declared after flux_: it is built from *flux_, and is destroyed first, so that the
  // stream is unregistered, and any cut under way finished, before it is freed.
  EnCours en_cours_;
};

/// The Python face of a session; one class per engine, told apart by `Moteur`.
template <Moteur M>
class SessionPython {
 public:
  explicit SessionPython(std::unique_ptr<Session> session) : session_(std::move(session)) {}
  nb::object envoyer(const std::string& message) {
    std::unique_ptr<Flux> flux;
    {
      nb::gil_scoped_release sans_gil;
      flux = session_->envoyer(message);
    }
    return flux_python(std::move(flux));
  }
  bool vivante() const { return session_->vivante(); }
  void fermer() {
    nb::gil_scoped_release sans_gil;
    session_->fermer();
  }

 private:
  std::unique_ptr<Session> session_;
};

// nanobind ties one Python class to one C++ type, so M exists to make the types distinct; the
// engine itself is chosen by `ouvrir`.
template <Moteur M>
void lier_session(nb::module_& module, const char* nom,
                  std::unique_ptr<Session> (*ouvrir)(const ParametresSession&)) {
  using Classe = SessionPython<M>;
  nb::class_<Classe>(module, nom)
      .def(
          "__init__",
          [ouvrir](Classe* place, std::string modele, std::string effort, std::string consignes,
                   std::string fonction) {
            ParametresSession parametres{std::move(modele), std::move(effort), std::move(consignes),
                                         std::move(fonction)};
            std::unique_ptr<Session> session;
            {
              nb::gil_scoped_release sans_gil;
              session = ouvrir(parametres);
            }
            // `place` is raw storage. It is filled only once the session is open, so a failure in
            // `ouvrir` leaves no half-built object.
            new (place) Classe(std::move(session));
          },
          nb::arg("modele"), nb::arg("effort"), nb::arg("consignes"),
          nb::arg("fonction") = "direct")
      .def("envoyer", &Classe::envoyer, nb::arg("message"))
      .def("vivante", &Classe::vivante)
      .def("fermer", &Classe::fermer);
}

}  // namespace

nb::object flux_python(std::unique_ptr<Flux> flux) {
  return nb::cast(std::make_unique<FluxPython>(std::move(flux)));
}

nb::object session_python(Moteur moteur, std::unique_ptr<Session> session) {
  switch (moteur) {
    case Moteur::api:
      return nb::cast(std::make_unique<SessionPython<Moteur::api>>(std::move(session)));
    case Moteur::compatible:
      return nb::cast(std::make_unique<SessionPython<Moteur::compatible>>(std::move(session)));
    // Takes claude_code. "aucun" would land here too, but nouvelle_session has already thrown for
    // it.
    default:
      return nb::cast(std::make_unique<SessionPython<Moteur::claude_code>>(std::move(session)));
  }
}

void lier_sessions(nb::module_& module) {
  lier_session<Moteur::claude_code>(module, "SessionClaudeCode", &ouvrir_session_claude_code);
  lier_session<Moteur::api>(module, "SessionAPI", &ouvrir_session_api);
  lier_session<Moteur::compatible>(module, "SessionCompatible", &ouvrir_session_compatible);
}

void enregistrer_flux(nb::module_& module) {
  // `__iter__` returns the stream itself, so it can be read through only once: a second loop
  // resumes where the first stopped.
  nb::class_<FluxPython>(module, "FluxMoteur")
      .def("__iter__", [](nb::handle self) { return nb::borrow(self); })
      .def("__next__", &FluxPython::suivant)
      .def("_interrompre", &FluxPython::interrompre);
  lier_sessions(module);
}

}  // namespace moteurs
