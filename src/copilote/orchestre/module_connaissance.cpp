// Knowledge, learned answers, instructions, history and mode change on the Python class
// `Divuzeda`.
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/shared_ptr.h>
#include <nanobind/stl/vector.h>

#include "copilote/fiches/python.hpp"
#include "copilote/orchestre/module_divuzeda.hpp"

namespace copilote {
namespace {

std::shared_ptr<const Vocabulaire> vocabulaire_de(Divuzeda& d) {
  return d.connaissance().vocabulaire();
}

}  // namespace

void lier_connaissance(ClasseDivuzeda& classe) {
  const auto sans = nb::call_guard<nb::gil_scoped_release>();

  classe.def("documents", &Divuzeda::documents, sans)
      .def("_dossier_documents", &Divuzeda::dossier_documents, sans)
      .def_prop_ro("dossier", [](Divuzeda& d) { return d.connaissance().actuel()->dossier; })
      .def_prop_ro("mode",
                   [](Divuzeda& d) -> nb::object {
                     const std::string cle = d.connaissance().actuel()->cle;
                     return nb::module_::import_("copilote").attr("MODES")[cle.c_str()];
                   })
      .def("apprendre", &Divuzeda::apprendre, nb::arg("question"), nb::arg("reponse"), sans)
      .def("a_valider",
           [](const Divuzeda& d) {
             return hote::vers_python(sans_gil([&] { return d.a_valider(); }));
           })
      .def(
          "enregistrer_a_valider",
          [](Divuzeda& d, nb::handle liste) {
            const socle::Json valeur = hote::depuis_python(liste);
            sans_gil([&] {
              d.enregistrer_a_valider(valeur);
              return 0;
            });
          },
          nb::arg("liste"))
      .def("_retirer_a_valider", &Divuzeda::retirer_a_valider, nb::arg("id"), sans)
      .def("consignes", &Divuzeda::consignes, sans)
      .def("noms_a_bien_ecrire", &Divuzeda::noms_a_bien_ecrire, sans)
      .def_prop_ro("_vocabulaire",
                   [](Divuzeda& d) -> nb::object {
                     const auto v = vocabulaire_de(d);
                     if (!v) return nb::none();
                     return python::texte(v->vocabulaire);
                   })
      .def_prop_ro("_noms",
                   [](Divuzeda& d) {
                     const auto v = vocabulaire_de(d);
                     return python::liste_de_textes(v ? v->noms : std::vector<std::string>{});
                   })
      .def_prop_ro("_stricts",
                   [](Divuzeda& d) {
                     const auto v = vocabulaire_de(d);
                     return python::liste_de_textes(v ? v->stricts : std::vector<std::string>{});
                   })
      .def(
          "historique_avec",
          [](const Divuzeda& d, std::optional<std::string> nom, int nombre) {
            return hote::vers_python(sans_gil([&] { return d.historique_avec(nom, nombre); }));
          },
          nb::arg("nom").none(), nb::arg("nombre") = 3)
      .def("recharger_connaissances", &Divuzeda::recharger_connaissances, sans)
      .def("changer_mode", &Divuzeda::changer_mode, nb::arg("mode"), sans)
      .def("extraits_pour_ia", &Divuzeda::extraits_pour_ia, nb::arg("question"), sans)
      .def("_fiches",
           [](const Divuzeda& d) { return python::liste_de(sans_gil([&] { return d.fiches(); })); })
      .def_prop_rw(
          "rapprocheur", [](const Divuzeda& d) { return d.rapprocheur(); },
          [](Divuzeda& d, std::shared_ptr<Rapprocheur> nouveau) {
            sans_gil([&] {
              d.rapprocheur(std::move(nouveau));
              return 0;
            });
          },
          nb::arg("rapprocheur").none());
}

}  // namespace copilote
