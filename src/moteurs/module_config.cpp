/*
 * Binds the engine choice, the keys and the constant tables for Python. Settings flow inwards
 * through configurer, which hands the C++ side a reader that goes back to the caller's Python
 * mapping when called; that reader therefore takes the GIL itself. Most other functions work on
 * plain C++ values and run with the GIL released.
 */
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/function.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/vector.h>

#include "moteurs/api/conversation.hpp"
#include "moteurs/catalogue.hpp"
#include "moteurs/config.hpp"
#include "moteurs/module.hpp"
#include "moteurs/usage.hpp"

namespace moteurs {
namespace {

using SansGil = nb::call_guard<nb::gil_scoped_release>;

// None, a number or any other value that is not a str gives an empty string instead of a type
// error.
std::string texte_ou_vide(nb::handle valeur) {
  return nb::isinstance<nb::str>(valeur) ? nb::cast<std::string>(valeur) : std::string();
}

/// Reads the caller's own mapping at each request, so that a change made to it in place
/// counts from the next one. A value that is not a mapping counts as empty settings.
LectureCompatibles lecture_de(nb::handle compatible) {
  // None and an empty mapping both give a default LectureCompatibles, with no Python object behind
  // it.
  if (compatible.is_none() || !nb::bool_(nb::borrow(compatible))) return {};
  const nb::object mapping = nb::module_::import_("collections.abc").attr("Mapping");
  if (!nb::isinstance(compatible, mapping)) return [] { return ParametresCompatibles{}; };
  // Holding the bound `get` keeps the mapping alive without copying its entries, which is how
  // later changes are seen.
  auto lire = nb::cast<std::function<nb::object(const char*)>>(compatible.attr("get"));
  return [lire = std::move(lire)] {
    // Must come before the GIL is requested: a thread that asks for it while the interpreter shuts
    // down may never get control back.
    if (hote::interpreteur_en_arret()) return ParametresCompatibles{};
    nb::gil_scoped_acquire gil;
    try {
      return ParametresCompatibles{texte_ou_vide(lire("url")), texte_ou_vide(lire("modele"))};
    } catch (const nb::python_error&) {
      // Both fields are dropped even if only the second read failed. The exception is released
      // inside this block, while the GIL is still held.
      return ParametresCompatibles{};
    }
  };
}

void configurer_python(nb::handle moteur, const std::filesystem::path& dossier,
                       nb::handle compatible) {
  // The two handles are read here, before the release below: past it, no Python object may be
  // touched directly.
  LectureCompatibles lecture = lecture_de(compatible);
  const std::string cle = texte_ou_vide(moteur);
  nb::gil_scoped_release sans_gil;
  configurer(cle, dossier, std::move(lecture));
}

void enregistrer_tables(nb::module_& module) {
  // A copy for Python readers: changing this dict leaves the C++ table as it is. Each text is
  // passed with its length, so it needs no terminating null.
  nb::dict modeles;
  for (const auto& m : MODELES_API)
    modeles[nb::str(m.alias.data(), m.alias.size())] =
        nb::str(m.identifiant.data(), m.identifiant.size());
  module.attr("MODELES_API") = modeles;
  module.attr("HISTORIQUE_MAX") = nb::int_(HISTORIQUE_MAX);
  module.attr("COFFRE") = nb::make_tuple(nb::str(COFFRE_SERVICE.data(), COFFRE_SERVICE.size()),
                                         nb::str(COFFRE_API.data(), COFFRE_API.size()));
  module.attr("SANS_FENETRE") = nb::int_(SANS_FENETRE);

  module.attr("FOURNISSEURS") = hote::vers_python(table_des_fournisseurs());
  nb::list liens;
  for (const auto lien : liens_cles()) liens.append(nb::str(lien.data(), lien.size()));
  // A frozenset merges duplicate links and loses their order; it serves for membership tests.
  module.attr("LIENS_CLES") = nb::frozenset(liens);
  nb::list fragments;
  for (const auto fragment : PAS_POUR_DISCUTER)
    fragments.append(nb::str(fragment.data(), fragment.size()));
  module.attr("PAS_POUR_DISCUTER") = nb::tuple(fragments);
}

}  // namespace

void enregistrer_config(nb::module_& module) {
  enregistrer_tables(module);

  module.def("configurer", &configurer_python, nb::arg("moteur").none(), nb::arg("dossier_cache"),
             nb::arg("compatible").none() = nb::none());
  module.def(
      "moteur_actif", [] { return std::string(cle_du_moteur(moteur_actif())); }, SansGil());
  module.def("moteur_configure", &moteur_configure, SansGil());
  module.def("recherche_disponible", &recherche_disponible, SansGil());
  module.def("chemin_claude", &chemin_claude, SansGil());

  module.def("cle_api", &cle_api, SansGil());
  module.def("cle_compatible", &cle_compatible, SansGil());
  // None and "" are the same request here: both arrive as an empty key.
  module.def(
      "enregistrer_cle_api",
      [](const std::optional<std::string>& cle) { enregistrer_cle_api(cle.value_or("")); },
      nb::arg("cle").none(), SansGil());
  module.def(
      "enregistrer_cle_compatible",
      [](const std::optional<std::string>& cle, const std::string& adresse) {
        enregistrer_cle_compatible(cle.value_or(""), adresse);
      },
      nb::arg("cle").none(), nb::arg("adresse"), SansGil());
  // The key that may go to an address: the bridge's one answer to which key goes where.
  module.def(
      "cle_pour_adresse", [](const std::string& url) { return cle_pour(url); }, nb::arg("url"),
      SansGil());

  // Keeps the GIL, because `fournisseur` is still a Python object when the body reads it.
  module.def(
      "modele_conseille",
      [](nb::handle fournisseur, const std::vector<std::string>& modeles) {
        return modele_conseille(texte_ou_vide(fournisseur), modeles);
      },
      nb::arg("fournisseur").none(), nb::arg("modeles"));
}

}  // namespace moteurs
