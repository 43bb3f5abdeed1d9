/*
 * Gives Python the status, installation and login of the Claude Code tool, test hooks for the
 * route and the simulated clock, and a cleanup at exit. The slow calls run with the GIL released,
 * and Python objects are built only once it is held again.
 */
#include <nanobind/stl/optional.h>

#include "moteurs/claude/consignes.hpp"
#include "moteurs/claude/etat.hpp"
#include "moteurs/claude/processus.hpp"
#include "moteurs/claude/route.hpp"
#include "moteurs/module.hpp"
#include "socle/fichiers.hpp"
#include "socle/horloge.hpp"

namespace moteurs {
namespace {

nb::dict etat_python() {
  claude::EtatClaudeCode etat;
  {
    nb::gil_scoped_release sans_gil;
    etat = claude::etat_claude_code();
  }
  nb::dict resultat;
  resultat["installe"] = etat.installe;
  resultat["connecte"] = etat.connecte;
  // Without a subscription the key is absent from the dict, rather than set to None.
  if (etat.abonnement) resultat["abonnement"] = hote::vers_python(*etat.abonnement);
  return resultat;
}

// A longer step is a step without end; the clock could not count past it.
constexpr double SECONDES_MAX = 1e8;

socle::Duree secondes(double valeur) {
  // Written as a negation to catch NaN too, for which every comparison is false: NaN, 0 and -3 all
  // give zero.
  if (!(valeur > 0)) return socle::Duree::zero();
  // Infinity is capped here as well, before the conversion to an integer count of ticks, which it
  // would overflow.
  if (valeur > SECONDES_MAX) valeur = SECONDES_MAX;
  return std::chrono::round<socle::Duree>(std::chrono::duration<double>(valeur));
}

}  // namespace

void enregistrer_claude(nb::module_& module) {
  using garde_gil = nb::call_guard<nb::gil_scoped_release>;

  module.def("etat_claude_code", &etat_python);
  module.def("installer_claude_code", &claude::installer_claude_code, garde_gil());
  module.def("connecter_claude_code", &claude::connecter_claude_code, garde_gil());

  // Test hooks: the Windows road on this system, and the clock of the waits.
  module.def("_route_windows", &claude::prendre_route_windows, nb::arg("windows"));
  module.def("_horloge_simulee", [] { socle::Horloge::simuler(); });
  module.def("_horloge_reelle", [] { socle::Horloge::reelle(); });
  module.def(
      "_avancer", [](double duree) { socle::Horloge::avancer(secondes(duree)); },
      nb::arg("secondes"));

  hote::a_la_sortie(module, [] {
    claude::Processus::arreter_tout();
    claude::effacer_consignes_en_attente();
  });
}

}  // namespace moteurs
