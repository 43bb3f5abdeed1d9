// The live road on the Python class `Divuzeda`: the handlers that the loop, the bridge and the
// tests call, and the state that they read.
#include <nanobind/stl/map.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/set.h>
#include <nanobind/stl/vector.h>

#include "copilote/fiches/python.hpp"
#include "copilote/orchestre/module_divuzeda.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

/// A state reader: the value is taken without the GIL, then converted.
template <class Lire>
auto lecture(Lire lire) {
  // The outer lambda returns by value, so the result is complete before the GIL is taken back and
  // Python converts it. `lire` is captured by copy because the binding outlives this call.
  return [lire](Divuzeda& d) { return sans_gil([&] { return lire(d); }); };
}

}  // namespace

// Handlers are bound in two ways. Those whose arguments and result nanobind converts by itself
// take the guard `sans`; those that build or read Python objects use a lambda, which gives up the
// GIL around the C++ work only.
void lier_direct(ClasseDivuzeda& classe) {
  // The guard covers just the C++ call: nanobind converts the arguments before it and the result
  // after it, both with the GIL held. It does not suit a lambda that touches Python objects in its
  // body.
  const auto sans = nb::call_guard<nb::gil_scoped_release>();

  classe
      .def(
          "phrase_client",
          [](Divuzeda& d, const std::string& texte) {
            // The JSON is produced without the GIL, so other Python threads can run meanwhile, and
            // becomes Python objects only once the GIL is held again. `texte` is already a C++
            // string, so reading it needs no GIL.
            return hote::vers_python(sans_gil([&] { return d.phrase_client(texte); }));
          },
          nb::arg("texte"))
      .def(
          "phrase_moi",
          [](Divuzeda& d, const std::string& texte) {
            return hote::vers_python(sans_gil([&] { return d.phrase_moi(texte); }));
          },
          nb::arg("texte"))
      .def(
          "analyser",
          [](Divuzeda& d, const std::string& texte, bool final) {
            // en_json stays inside the released part, as it works on C++ values; only vers_python
            // has to wait for the GIL.
            return hote::vers_python(sans_gil([&] { return en_json(d.analyser(texte, final)); }));
          },
          nb::arg("texte"), nb::arg("final"))
      .def(
          "montrer_direct",
          [](Divuzeda& d, const std::string& texte, bool final) {
            return hote::vers_python(
                sans_gil([&] { return en_json(d.montrer_direct(texte, final)); }));
          },
          nb::arg("texte"), nb::arg("final"))
      .def("questions_en_direct", &Divuzeda::questions_en_direct, nb::arg("texte"),
           nb::arg("pause_apres") = false, sans)
      .def("traiter_question", &Divuzeda::traiter_question, nb::arg("question"),
           nb::arg("en_cours") = nb::none(), sans)
      .def("_deja_posee", &Divuzeda::deja_posee, nb::arg("question"), sans)
      .def("_attendre_fin_du_tour", &Divuzeda::attendre_fin_du_tour, nb::arg("texte"),
           nb::arg("jeton") = nb::none(), nb::arg("delai") = ATTENTE_TOUR, sans)
      .def("_fin_du_tour", &Divuzeda::fin_du_tour, nb::arg("jeton"), nb::arg("texte"), sans)
      .def(
          "_fiche",
          [](Divuzeda& d, const std::string& texte) -> nb::object {
            // The record is held in a C++ optional across the change of GIL state; None or the
            // dict is made afterwards, when Python objects may be created.
            const std::optional<Entree> trouvee = sans_gil([&] { return d.fiche(texte); });
            if (!trouvee) return nb::none();
            return python::dict_de(*trouvee);
          },
          nb::arg("texte"))
      .def(
          "_montrer_fiche",
          [](Divuzeda& d, nb::handle fiche) {
            // The reverse order of `_fiche`: the Python record is read into an Entree while the
            // GIL is still held, and only then is the GIL released for the display.
            const Entree entree = python::entree_de(fiche);
            sans_gil([&] { d.montrer_fiche(entree); });
          },
          nb::arg("fiche"))
      .def("secours", &Divuzeda::secours, nb::arg("question"), sans)
      .def("suivre_grille", &Divuzeda::suivre_grille, nb::arg("texte"), sans)
      // Tests: what the other party's capture says of the voice, in wall-clock seconds.
      .def(
          "_voix",
          [](Divuzeda& d, bool en_voix, double derniere_voix) {
            d.ecoute().en_voix = en_voix;
            d.ecoute().derniere_voix = derniere_voix;
          },
          nb::arg("en_voix"), nb::arg("derniere_voix"), sans);

  // Each reader returns a value and not a reference, so Python gets a snapshot: changing a
  // returned list or set does not touch the state, and a later read may differ.
  classe.def_prop_ro("direct_id", lecture([](Divuzeda& d) { return d.tableau().direct_id(); }))
      .def_prop_ro("direct_signature",
                   lecture([](Divuzeda& d) { return d.tableau().direct_signature(); }))
      .def_prop_ro("fiches_vues", lecture([](Divuzeda& d) { return d.tableau().fiches_vues(); }))
      .def_prop_ro("scores_vus", lecture([](Divuzeda& d) { return d.tableau().scores_vus(); }))
      .def_prop_ro("rappels", lecture([](Divuzeda& d) { return d.tableau().rappels(); }))
      .def_prop_ro("rappel_replique",
                   lecture([](Divuzeda& d) { return d.tableau().rappel_replique(); }))
      .def_prop_ro("non_traites", lecture([](Divuzeda& d) { return d.portillon().non_traites(); }))
      .def_prop_ro("mes_reponses",
                   lecture([](Divuzeda& d) { return d.portillon().mes_reponses(); }))
      .def_prop_ro("posees", lecture([](Divuzeda& d) {
                     std::vector<std::pair<double, std::string>> posees;
                     // posees() returns a copy of the list, which lives until the loop ends.
                     // Moving the forms out of it therefore leaves Portillon's own entries intact.
                     for (auto& [quand, forme] : d.portillon().posees())
                       posees.emplace_back(socle::Horloge::secondes(quand), std::move(forme));
                     return posees;
                   }))
      .def_prop_ro("envoi_en_direct",
                   lecture([](Divuzeda& d) { return d.portillon().envoi_en_direct(); }))
      .def_prop_ro("tour", lecture([](Divuzeda& d) { return d.portillon().tour(); }))
      .def_prop_ro("derniere_incertaine", lecture([](Divuzeda& d) {
                     // Reads as the epoch, zero seconds, until a first uncertain request has left
                     // in this exchange.
                     return socle::Horloge::secondes(d.portillon().derniere_incertaine());
                   }))
      .def_prop_ro("grille_posees",
                   lecture([](Divuzeda& d) { return d.portillon().grille_posees(); }));
}

}  // namespace copilote
