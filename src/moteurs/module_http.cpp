// The face of the two HTTP engines: the Anthropic key test, and a compatible service's model
// list, readable failures and connection test.
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/vector.h>

#include "moteurs/api/cle.hpp"
#include "moteurs/api/cle_masquee.hpp"
#include "moteurs/api/requete.hpp"
#include "moteurs/compatible/requetes.hpp"
#include "moteurs/module.hpp"

namespace moteurs {

void enregistrer_http(nb::module_& module) {
  const nb::call_guard<nb::gil_scoped_release> sans_gil;

  module.def(
      "tester_cle_api", [](const std::string& cle) { return tester_cle_api(cle); }, nb::arg("cle"),
      sans_gil);

  module.def(
      "modeles_compatibles",
      [](const std::string& url, const std::optional<std::string>& cle) {
        return modeles_compatibles(url, cle);
      },
      nb::arg("url"), nb::arg("cle").none(), sans_gil);

  module.def(
      "erreur_lisible",
      [](nb::handle erreur) {
        const hote::ErreurPython comme_erreur(hote::depuis_python_objet(erreur),
                                              nb::cast<std::string>(nb::type_name(erreur.type())),
                                              "");
        return erreur_lisible(comme_erreur);
      },
      nb::arg("e"));

  module.def(
      "tester_compatible",
      [](const std::string& url, const std::optional<std::string>& cle, const std::string& modele) {
        return tester_compatible(url, cle.value_or(""), modele);
      },
      nb::arg("url"), nb::arg("cle").none(), nb::arg("modele"), sans_gil);

  // Tests only: how error texts leave a key out.
  module.def(
      "_masquer_cle",
      [](const std::string& texte, const std::string& cle) { return masquer_cle(texte, cle); },
      nb::arg("texte"), nb::arg("cle"));

  // Tests only: the address that Anthropic clients send their key to; returns the previous one.
  module.def(
      "_adresse_api", [](std::string adresse) { return remplacer_adresse_api(std::move(adresse)); },
      nb::arg("url"), sans_gil);
}

}  // namespace moteurs
