// The face of the prompter: the class `Souffleur`, the AI's display name, and the requests
// that the orchestrator makes of it.
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string_view.h>

#include "copilote/direct/souffleur.hpp"
#include "copilote/orchestre/module_divuzeda.hpp"
#include "copilote/textes.hpp"
#include "moteurs/config.hpp"

namespace copilote {
namespace {

// Turns a mode key into its Mode, or raises ValueError in Python when the key is unknown, so
// callers never have a null mode to handle.
const Mode& mode_de(const std::string& cle) {
  if (const Mode* m = mode(cle)) return *m;
  throw nb::value_error(("Mode inconnu : « " + cle + " ».").c_str());
}

// Each pair reaches the callable as a (genre, valeur) tuple, on the prompter's thread. What it
// raises is reported there and the prompter goes on.
Souffleur::VersUi vers_ui_de(nb::handle fonction) {
  // `fonction` is a borrowed handle, good only for the duration of this call; the lambda keeps its
  // own `objet` instead, because it is called later from another thread.
  hote::Objet objet = hote::depuis_python_objet(fonction);
  return [objet](Paire paire) {
    // Tested before the GIL is requested: a thread that asks for it while the interpreter shuts
    // down may hang or be ended. The pair is dropped in that case.
    if (hote::interpreteur_en_arret()) return;
    nb::gil_scoped_acquire gil;
    try {
      // The tuple is passed as one argument, so the callable receives a pair and not two
      // parameters. Building it creates Python objects, hence its place after the GIL is taken.
      nb::handle(objet.pointeur())(
          nb::make_tuple(nom_de(paire.genre), hote::vers_python(paire.valeur)));
    } catch (nb::python_error& erreur) {
      // Caught while `gil` is still in scope, since the error holds Python references. Left
      // uncaught, it would unwind into the prompter's thread.
      erreur.discard_as_unraisable("copilote.Souffleur, vers_ui");
    }
  };
}

/// The prompter's open session as Python sees it: a shared handle on it.
struct SessionSouffleur {
  std::shared_ptr<moteurs::Session> session;
};

// What a caller may hand as `fiche`: a record with its `question`, or that question itself.
std::optional<std::string> question_de_fiche(nb::handle fiche) {
  if (fiche.is_none()) return std::nullopt;
  // Strings are tested before the lookup below, as indexing a Python string with "question" raises
  // TypeError. A dict without that key raises KeyError to the caller.
  if (nb::isinstance<nb::str>(fiche)) return nb::cast<std::string>(fiche);
  return nb::cast<std::string>(fiche["question"]);
}

void lier_classe(nb::module_& module) {
  // vers_ui needs the GIL on the prompter's thread. A caller that kept the GIL while waiting for
  // that thread would block both.
  const auto sans_gil = nb::call_guard<nb::gil_scoped_release>();
  nb::class_<SessionSouffleur>(module, "SessionSouffleur")
      .def(
          "vivante", [](const SessionSouffleur& s) { return s.session->vivante(); }, sans_gil)
      .def(
          "fermer", [](SessionSouffleur& s) { s.session->fermer(); }, sans_gil);

  nb::class_<Souffleur>(module, "Souffleur")
      .def(
          "__init__",
          [](Souffleur* place, std::string modele, std::string effort, std::string consignes,
             const std::string& mode, nb::handle vers_ui) {
            // nanobind supplies the storage and `__init__` builds the object in it. The mode is
            // looked up before the constructor runs, so an unknown key leaves no half-built
            // prompter. No GIL guard here, because vers_ui_de handles a Python object.
            new (place) Souffleur(std::move(modele), std::move(effort), std::move(consignes),
                                  mode_de(mode), vers_ui_de(vers_ui));
          },
          nb::arg("modele"), nb::arg("effort"), nb::arg("consignes"), nb::arg("mode"),
          nb::arg("vers_ui"))
      .def("start", &Souffleur::demarrer, sans_gil)
      .def(
          "demander",
          [](Souffleur& s, std::string message, std::string titre, bool incertain,
             std::optional<std::string> secours) {
            s.demander(std::move(message), std::move(titre), incertain, std::move(secours));
          },
          nb::arg("message"), nb::arg("titre"), nb::arg("incertain") = false,
          nb::arg("secours").none() = nb::none(), sans_gil)
      .def("nouvelle_session", &Souffleur::nouvelle_session, sans_gil)
      .def("recharger", &Souffleur::recharger, nb::arg("consignes"), sans_gil)
      .def("arreter", &Souffleur::arreter, sans_gil)
      .def_prop_ro("modele", &Souffleur::modele)
      .def_prop_ro("effort", &Souffleur::effort)
      .def_prop_ro("consignes", &Souffleur::consignes)
      .def_prop_rw(
          "mode", [](const Souffleur& s) { return std::string(s.mode().cle); },
          [](Souffleur& s, const std::string& cle) { s.changer_mode(mode_de(cle)); })
      .def_prop_ro("interlocuteur", &Souffleur::interlocuteur)
      .def_prop_ro("session",
                   [](const Souffleur& s) -> std::optional<SessionSouffleur> {
                     // No session gives None. Otherwise Python shares ownership, so the handle
                     // stays usable after the prompter lets go of its own.
                     if (auto session = s.session()) return SessionSouffleur{std::move(session)};
                     return std::nullopt;
                   })
      .def_prop_ro("demarre", &Souffleur::demarre)
      .def_prop_ro("derniere_panne", &Souffleur::derniere_panne)
      .def_prop_ro("derniere_a_demander", &Souffleur::derniere_a_demander);
}

}  // namespace

void lier_souffleur(nb::module_& module, ClasseDivuzeda& classe) {
  module.def("nom_ia", &moteurs::nom_ia, nb::call_guard<nb::gil_scoped_release>());
  module.attr("FORMAT_MOTS_CLES") = nb::cast(std::string(textes::FORMAT_MOTS_CLES));
  module.attr("PAUSE_DEMANDES") = PAUSE_DEMANDES;
  module.attr("PAUSE_PANNES") = PAUSE_PANNES;
  lier_classe(module);

  // reference_internal hands out the orchestrator's own prompter without copying it, and keeps the
  // Divuzeda object alive as long as Python holds that reference.
  classe.def_prop_ro(
      "souffleur", [](Divuzeda& d) -> Souffleur& { return d.souffleur(); },
      nb::rv_policy::reference_internal);
  classe.def(
      "envoyer",
      [](Divuzeda& d, const std::string& question, bool incertain, nb::handle fiche,
         std::optional<std::string> en_cours) {
        // Read before the release below, since `fiche` is a Python object. A call_guard would drop
        // the GIL too early for this, so the release is written inside the body.
        const std::optional<std::string> carte = question_de_fiche(fiche);
        nb::gil_scoped_release sans_gil;
        d.envoyer(question, incertain, carte, en_cours);
      },
      nb::arg("question"), nb::arg("incertain") = false, nb::arg("fiche").none() = nb::none(),
      nb::arg("en_cours").none() = nb::none());

  hote::a_la_sortie(module, [] { arreter_les_souffleurs(); });
}

}  // namespace copilote
