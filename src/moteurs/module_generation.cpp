/*
 * Lets Python run a one-shot request or open a conversation on the active engine, and ends the
 * requests in progress at exit. Arguments become C++ values first, then the engine works without
 * the GIL, which the text and tool callbacks take back for each call.
 */
#include <nanobind/stl/function.h>
#include <nanobind/stl/unique_ptr.h>

#include "moteurs/generation.hpp"
#include "moteurs/module.hpp"

namespace moteurs {
namespace {

std::string generer_python(std::string consigne, std::string entree, std::string modele, bool web,
                           std::function<void(std::string)> sur_texte,
                           std::function<void()> sur_outil, std::string effort,
                           std::string fonction) {
  // Filled by position, in the order of Demande's fields: swapping two strings there would still
  // compile and mix them up here.
  Demande demande{std::move(consigne), std::move(entree),  std::move(modele), web,
                  std::move(effort),   std::move(fonction)};
  Rappels rappels;
  // Each call takes the GIL for its length; an exception comes back as the same object.
  if (sur_texte) rappels.sur_texte = [&](const std::string& fragment) { sur_texte(fragment); };
  rappels.sur_outil = std::move(sur_outil);
  // Before the release, so that its end comes after the GIL is back, on an exception too.
  const EnAttente en_attente;
  nb::gil_scoped_release sans_gil;
  return generer(demande, rappels);
}

nb::object nouvelle_session_python(std::string modele, std::string effort, std::string consignes,
                                   std::string fonction) {
  // Read once: the session and the Python class that wraps it must be of the same engine, even if
  // the setting changes during the opening.
  const Moteur moteur = moteur_actif();
  std::unique_ptr<Session> session;
  {
    nb::gil_scoped_release sans_gil;
    session = nouvelle_session(
        moteur, {std::move(modele), std::move(effort), std::move(consignes), std::move(fonction)});
  }
  return session_python(moteur, std::move(session));
}

}  // namespace

void enregistrer_generation(nb::module_& module) {
  // These defaults repeat those of Demande, which generer_python always overwrites; change both
  // together.
  module.def("generer", &generer_python, nb::arg("consigne"), nb::arg("entree"),
             nb::arg("modele") = "sonnet", nb::arg("web") = false,
             nb::arg("sur_texte").none() = nb::none(), nb::arg("sur_outil").none() = nb::none(),
             nb::arg("effort") = "medium", nb::arg("fonction") = "autre");
  module.def("nouvelle_session", &nouvelle_session_python, nb::arg("modele"), nb::arg("effort"),
             nb::arg("consignes"), nb::arg("fonction") = "direct");
  // For tests: what the exit hook does to the requests in progress.
  module.def("_interrompre_tout", &interrompre_tout, nb::call_guard<nb::gil_scoped_release>());
  hote::a_la_sortie(module, [] { interrompre_tout_pour_la_sortie(); });
}

}  // namespace moteurs
