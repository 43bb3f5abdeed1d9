/*
 * Links usage reports and failure texts to Python. A receiver given to suivre_usage is wrapped in
 * a C++ function that takes the GIL for each report, since the reporting thread may not hold it.
 * In the other direction, dicts and exceptions are read into C++ values before the GIL is
 * released.
 */
#include <nanobind/stl/function.h>
#include <nanobind/stl/optional.h>

#include "moteurs/erreurs.hpp"
#include "moteurs/module.hpp"
#include "moteurs/usage.hpp"

namespace moteurs {
namespace {

void suivre_usage_python(nb::handle rappel) {
  RappelUsage recepteur;
  // None, or any other false value, leaves `recepteur` empty.
  if (!rappel.is_none() && nb::bool_(nb::borrow(rappel))) {
    // Checked now so that a wrong value fails in the caller's hands, and not at the first report,
    // where Python errors are swallowed.
    if (!PyCallable_Check(rappel.ptr()))
      throw nb::type_error("le rappel d'usage doit être appelable");
    auto appeler = nb::cast<std::function<void(nb::object)>>(rappel);
    recepteur = [appeler = std::move(appeler)](const socle::Json& enregistrement) {
      // Before the GIL, which a thread may never obtain once shutdown has begun; that report is
      // dropped.
      if (hote::interpreteur_en_arret()) return;
      nb::gil_scoped_acquire gil;
      try {
        appeler(hote::vers_python(enregistrement));
      } catch (const nb::python_error&) {
        // The receiver's failure is its own: the request goes on to its normal end.
      }
    };
  }
  nb::gil_scoped_release sans_gil;
  suivre_usage(std::move(recepteur));
}

std::optional<Compteurs> compteurs_python(nb::handle usage) {
  // No usage gives no counters at all, which differs from counters at zero. In a dict that is not
  // empty, a missing name counts as 0: {"entree": 12} gives 12, 0, 0, 0, 0.
  if (usage.is_none() || nb::len(usage) == 0) return std::nullopt;
  const auto lire = [&](const char* nom) -> long long {
    nb::object valeur = usage.attr("get")(nom);
    return valeur.is_none() ? 0 : nb::cast<long long>(valeur);
  };
  return Compteurs{lire("entree"), lire("sortie"), lire("cache_ecrit"), lire("cache_lu"),
                   lire("recherches")};
}

std::string texte_de(nb::handle erreur) {
  try {
    return nb::cast<std::string>(nb::str(erreur));
  } catch (const nb::python_error&) {
    // An object whose `__str__` raises gives an empty text, for which message_clair answers that
    // the AI does not respond.
    return {};
  }
}

}  // namespace

void enregistrer_usage(nb::module_& module) {
  nb::dict prix;
  for (const Prix& p : PRIX)
    prix[nb::str(p.alias.data(), p.alias.size())] = nb::make_tuple(p.entree, p.sortie);
  module.attr("PRIX") = prix;
  module.attr("PRIX_RECHERCHE") = nb::float_(PRIX_RECHERCHE);

  module.def("suivre_usage", &suivre_usage_python, nb::arg("rappel").none());
  // For tests: one report, as an engine stream makes it when it ends.
  module.def(
      "_signaler",
      [](const std::string& fonction, const std::optional<std::string>& modele, nb::handle usage,
         std::optional<double> cout) {
        // Read before the release, as it calls the dict's `get`.
        const auto compteurs = compteurs_python(usage);
        nb::gil_scoped_release sans_gil;
        signaler(fonction, modele, compteurs, cout);
      },
      nb::arg("fonction"), nb::arg("modele").none(), nb::arg("usage").none(),
      nb::arg("cout").none() = nb::none());

  module.def(
      "message_clair",
      [](nb::handle erreur) {
        const std::string texte = texte_de(erreur);
        nb::gil_scoped_release sans_gil;
        return message_clair(texte);
      },
      nb::arg("erreur").none());
}

}  // namespace moteurs
