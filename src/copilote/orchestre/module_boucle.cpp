// The event loop, the page events, the journal and the usage ledger on the Python class
// `Divuzeda`, with its event queue.
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/string_view.h>
#include <nanobind/stl/vector.h>

#include "copilote/orchestre/module_divuzeda.hpp"

namespace copilote {
namespace {

Evenement evenement(const std::string& nom) {
  if (const auto genre = evenement_de(nom)) return *genre;
  throw nb::value_error(("Genre d'événement inconnu : « " + nom + " ».").c_str());
}

Evenement vers_la_page(const std::string& nom) {
  const Evenement genre = evenement(nom);
  if (chemin(genre) == Chemin::boucle)
    throw nb::value_error(("L'événement « " + nom + " » ne va pas à la page.").c_str());
  return genre;
}

Paire paire_de(nb::handle paire, std::optional<NumeroEchange> echange = std::nullopt) {
  if (!PyTuple_Check(paire.ptr()) && !PyList_Check(paire.ptr()))
    throw nb::type_error("Une paire (genre, valeur) est attendue.");
  if (nb::len(paire) != 2) throw nb::value_error("Une paire (genre, valeur) est attendue.");
  return {evenement(nb::cast<std::string>(paire[0])), hote::depuis_python(paire[1]), echange};
}

nb::object compteurs_python(const Compteurs& c) {
  nb::dict d;
  d["debut"] = c.debut ? nb::object(nb::float_(*c.debut)) : nb::none();
  d["fiches"] = c.fiches;
  d["ia"] = c.ia;
  d["demandes"] = c.demandes;
  d["documents"] = c.documents;
  return d;
}

ReponseEnCours::Etat reponse(Divuzeda& d) {
  nb::gil_scoped_release sans_gil;
  return d.reponse().etat();
}

}  // namespace

void lier_boucle(ClasseDivuzeda& classe) {
  const auto sans = nb::call_guard<nb::gil_scoped_release>();

  nb::class_<FileEvenements>(classe, "FileEvenements")
      .def(
          "put",
          [](FileEvenements& file, nb::handle paire) {
            Paire p = paire_de(paire);
            nb::gil_scoped_release sans_gil;
            file.mettre(std::move(p));
          },
          nb::arg("paire"))
      // Tests: a pair put by a request of exchange `echange`, as its prompter thread does.
      .def(
          "_put_pour",
          [](FileEvenements& file, NumeroEchange echange, nb::handle paire) {
            Paire p = paire_de(paire, echange);
            nb::gil_scoped_release sans_gil;
            file.mettre(std::move(p));
          },
          nb::arg("echange"), nb::arg("paire"))
      .def("get_nowait",
           [](FileEvenements& file) {
             std::optional<Paire> paire;
             {
               nb::gil_scoped_release sans_gil;
               paire = file.prendre_sans_attendre();
             }
             if (!paire) {
               PyErr_SetNone(nb::module_::import_("queue").attr("Empty").ptr());
               throw nb::python_error();
             }
             return nb::make_tuple(nom_de(paire->genre), hote::vers_python(paire->valeur));
           })
      .def("qsize", &FileEvenements::taille, sans)
      .def(
          "empty", [](const FileEvenements& file) { return file.taille() == 0; }, sans);

  classe.def_prop_ro("evenements", &Divuzeda::evenements, nb::rv_policy::reference_internal)
      .def(
          "vers_js",
          [](const Divuzeda& d, const std::string& nom, nb::handle valeur) {
            const Evenement genre = vers_la_page(nom);
            socle::Json json;
            try {
              json = hote::depuis_python(valeur);
            } catch (const nb::python_error&) {
              return;  // never fails, like every page event that cannot be sent
            }
            nb::gil_scoped_release sans_gil;
            d.vers_js(genre, json);
          },
          nb::arg("genre"), nb::arg("valeur").none())
      .def(
          "vers_js_plus_tard",
          [](Divuzeda& d, const std::string& nom, nb::handle valeur) {
            const Evenement genre = evenement(nom);
            socle::Json json = hote::depuis_python(valeur);
            nb::gil_scoped_release sans_gil;
            d.vers_js_plus_tard(genre, std::move(json));
          },
          nb::arg("genre"), nb::arg("valeur").none())
      .def("_distribuer", &Divuzeda::lancer_boucle, sans)
      .def("noter", &Divuzeda::noter, nb::arg("texte"), sans)
      .def("nouvel_echange", &Divuzeda::nouvel_echange, sans)
      .def(
          "recette",
          [](Divuzeda& d, const std::string& titre, const std::string& consigne) {
            d.recette(titre, consigne);
          },
          nb::arg("titre"), nb::arg("consigne"), sans)
      .def(
          "_usage",
          [](Divuzeda& d, nb::handle conso) {
            socle::Json json = hote::depuis_python(conso);
            nb::gil_scoped_release sans_gil;
            d.usage(json);
          },
          nb::arg("conso"))
      .def_prop_ro(
          "journal", [](Divuzeda& d) { return d.echange().journal(); }, sans)
      .def_prop_ro(
          "_echange", [](Divuzeda& d) { return d.echange().numero(); }, sans)
      .def_prop_ro("compteurs",
                   [](Divuzeda& d) {
                     Compteurs c;
                     {
                       nb::gil_scoped_release sans_gil;
                       c = d.echange().compteurs();
                     }
                     return compteurs_python(c);
                   })
      .def_prop_ro("conso",
                   [](Divuzeda& d) {
                     socle::Json tout;
                     {
                       nb::gil_scoped_release sans_gil;
                       tout = d.consommation().tout();
                     }
                     return hote::vers_python(tout);
                   })
      .def_prop_rw(
          "simulation",
          [](Divuzeda& d) -> nb::object {
            std::optional<socle::Json> simulation;
            {
              nb::gil_scoped_release sans_gil;
              simulation = d.echange().simulation();
            }
            return simulation ? hote::vers_python(*simulation) : nb::none();
          },
          [](Divuzeda& d, nb::handle valeur) {
            std::optional<socle::Json> simulation;
            if (!valeur.is_none()) simulation = hote::depuis_python(valeur);
            nb::gil_scoped_release sans_gil;
            d.echange().simulation(std::move(simulation));
          },
          nb::arg("valeur").none())
      .def_prop_ro("titre_courant", [](Divuzeda& d) { return reponse(d).titre_courant; })
      .def_prop_ro("etiquette", [](Divuzeda& d) { return reponse(d).etiquette; })
      .def_prop_ro("suggestion", [](Divuzeda& d) { return reponse(d).suggestion; })
      .def_prop_ro("latence", [](Divuzeda& d) { return reponse(d).latence; })
      .def_prop_ro("derniere_demande", [](Divuzeda& d) { return reponse(d).derniere_demande; });
}

}  // namespace copilote
