// Construction, start-up, listening, the sound watcher and the settings on the Python class
// `Divuzeda`, with the module's exit hook and the test clock.
#include <nanobind/stl/optional.h>
#include <nanobind/stl/vector.h>

#include <chrono>

#include "copilote/module.hpp"
#include "copilote/orchestre/module_divuzeda.hpp"
#include "copilote/parole/module_travail.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

using SansGil = nb::call_guard<nb::gil_scoped_release>;

std::optional<std::string> texte_ou_rien(nb::handle args, const char* nom) {
  nb::object valeur = nb::getattr(args, nom, nb::none());
  if (valeur.is_none()) return std::nullopt;
  return nb::cast<std::string>(nb::module_::import_("os").attr("fspath")(valeur));
}

/// The command-line record: any object with the attributes that `copilote.main` parses.
Arguments arguments_de(nb::handle args) {
  Arguments a;
  a.mode = texte_ou_rien(args, "mode");
  a.connaissances = texte_ou_rien(args, "connaissances");
  a.claude = texte_ou_rien(args, "claude").value_or(a.claude);
  a.effort = texte_ou_rien(args, "effort").value_or(a.effort);
  a.whisper = texte_ou_rien(args, "whisper").value_or(a.whisper);
  return a;
}

nb::object args_python(const Arguments& a) {
  const auto texte = [](const std::optional<std::string>& v) -> nb::object {
    return v ? nb::object(nb::str(v->c_str())) : nb::none();
  };
  nb::object espace = nb::module_::import_("types").attr("SimpleNamespace")();
  espace.attr("mode") = texte(a.mode);
  espace.attr("connaissances") = texte(a.connaissances);
  espace.attr("claude") = a.claude;
  espace.attr("effort") = a.effort;
  espace.attr("whisper") = a.whisper;
  return espace;
}

/// A field of the listening state, readable and writable from Python.
template <class T>
void champ(ClasseDivuzeda& classe, const char* nom, std::atomic<T> EtatEcoute::*membre) {
  classe.def_prop_rw(
      nom, [membre](Divuzeda& d) { return (d.etat().*membre).load(); },
      [membre](Divuzeda& d, T valeur) { d.etat().*membre = valeur; });
}

void lier_capture(ClasseDivuzeda& classe) {
  using parole::Ecoute;
  nb::class_<Ecoute>(classe, "Capture")
      .def_prop_ro("source", &Ecoute::source)
      .def_prop_rw(
          "actif", [](const Ecoute& e) { return e.actif.load(); },
          [](Ecoute& e, bool v) { e.actif = v; })
      // Writable for tests, which play the capture's part.
      .def_prop_rw(
          "niveau", [](const Ecoute& e) { return e.niveau.load(); },
          [](Ecoute& e, double v) { e.niveau = v; })
      .def_prop_rw(
          "dernier_son", [](const Ecoute& e) { return e.dernier_son.load(); },
          [](Ecoute& e, double v) { e.dernier_son = v; })
      .def_prop_rw(
          "en_voix", [](const Ecoute& e) { return e.en_voix.load(); },
          [](Ecoute& e, bool v) { e.en_voix = v; })
      .def_prop_rw(
          "mise_en_route", [](const Ecoute& e) { return e.mise_en_route.load(); },
          [](Ecoute& e, double v) { e.mise_en_route = v; })
      .def_prop_rw(
          "micro_voulu", [](const Ecoute& e) { return e.micro_voulu(); },
          [](Ecoute& e, std::optional<std::string> nom) { e.micro_voulu(nom); }, nb::arg().none())
      .def_prop_ro("suspendue", &Ecoute::suspendue)
      // For tests that put a capture to work without the whole start-up.
      .def("demarrer", &Ecoute::demarrer, SansGil())
      .def("vider", &Ecoute::vider, SansGil())
      .def(
          "changer_micro",
          [](Ecoute& e, std::optional<std::string> nom) {
            nb::gil_scoped_release sans_gil;
            e.changer_micro(nom);
          },
          nb::arg("nom").none());

  using parole::Transcription;
  // A caller may also play the capture's part, as a benchmark of a long call does.
  nb::class_<Transcription> transcripteur(classe, "Transcripteur");
  parole::lier_travail(transcripteur);
  transcripteur.def_prop_ro("modele", &Transcription::modele)
      .def_prop_ro("beam", [](const Transcription& t) { return t.beam(); })
      .def_prop_ro("vocabulaire", [](const Transcription& t) { return t.vocabulaire(); })
      .def_prop_ro("noms", [](const Transcription& t) { return t.noms(); })
      .def_prop_ro("stricts", [](const Transcription& t) { return t.stricts(); });

  const auto interne = nb::rv_policy::reference_internal;
  classe
      .def_prop_ro(
          "ecoute", [](Divuzeda& d) -> Ecoute& { return d.ecoute(); }, interne)
      .def_prop_ro(
          "micro", [](Divuzeda& d) -> Ecoute& { return d.micro(); }, interne)
      .def_prop_ro(
          "transcription", [](Divuzeda& d) -> Transcription& { return d.transcription(); }, interne)
      .def_prop_ro(
          "transcription_moi", [](Divuzeda& d) -> Transcription& { return d.transcription_moi(); },
          interne);
}

}  // namespace

void enregistrer_orchestre(nb::module_& module) {
  module.attr("VEILLE_STATUT") = nb::str(VEILLE_STATUT.data(), VEILLE_STATUT.size());
  module.attr("VEILLE_AUTO") = VEILLE_AUTO;
  module.attr("ALERTE_SILENCE") = ALERTE_SILENCE;

  ClasseDivuzeda classe(module, "Divuzeda");
  lier_orchestre(classe);
  lier_connaissance(classe);
  lier_boucle(classe);
  lier_direct(classe);
  lier_souffleur(module, classe);
  lier_debrief(classe);
  hote::a_la_sortie(module, [] { arreter_orchestres(); });

  // Tests: every wait and every time of the orchestrator follows this clock.
  module.def("_horloge_simulee", [] { socle::Horloge::simuler(); });
  module.def("_horloge_reelle", [] { socle::Horloge::reelle(); });
  module.def(
      "_avancer",
      [](double secondes) {
        socle::Horloge::avancer(
            std::chrono::duration_cast<socle::Duree>(std::chrono::duration<double>(secondes)));
      },
      nb::arg("secondes"));
  module.def("_maintenant", [] { return socle::Horloge::secondes(); });
}

void lier_orchestre(ClasseDivuzeda& classe) {
  classe.def(
      "__init__",
      [](Divuzeda* place, nb::handle args) {
        Arguments arguments = arguments_de(args);
        nb::gil_scoped_release sans_gil;
        new (place) Divuzeda(std::move(arguments));
      },
      nb::arg("args"));
  classe.def_prop_ro("args", [](const Divuzeda& d) { return args_python(d.arguments()); })
      .def_prop_ro("reglages", [](Divuzeda& d) { return hote::vers_python(d.reglages().tout()); })
      .def_prop_ro("stats_permises", &Divuzeda::stats_permises)
      .def_prop_ro("ouverture", &Divuzeda::ouverture)
      .def_prop_rw(
          "fenetre",
          [](const Divuzeda& d) -> nb::object {
            const auto f = d.fenetre();
            return f ? hote::vers_python(f->objet()) : nb::none();
          },
          [](Divuzeda& d, nb::handle fenetre) {
            auto nouvelle =
                fenetre.is_none()
                    ? nullptr
                    : std::make_shared<hote::Fenetre>(hote::depuis_python_objet(fenetre));
            nb::gil_scoped_release sans_gil;
            d.fenetre(std::move(nouvelle));
          },
          nb::arg().none());

  classe.def("sur_statut", &Divuzeda::sur_statut, nb::arg("texte"), SansGil())
      .def("demarrer", nb::overload_cast<>(&Divuzeda::demarrer), SansGil())
      .def("_poser_icone", &Divuzeda::poser_icone, SansGil())
      .def("activer_ecoute", &Divuzeda::activer_ecoute, nb::arg("active"), SansGil())
      .def("etat_ecoute", &Divuzeda::etat_ecoute, SansGil())
      .def("_surveiller_son_une_fois", &Divuzeda::surveiller_son_une_fois, SansGil())
      .def("arreter", &Divuzeda::arreter, SansGil());

  champ(classe, "ecoute_active", &EtatEcoute::ecoute_active);
  champ(classe, "debut_ecoute", &EtatEcoute::debut_ecoute);
  champ(classe, "mots_au_debut", &EtatEcoute::mots_au_debut);
  champ(classe, "mots_dits", &EtatEcoute::mots_dits);
  champ(classe, "derniere_parole", &EtatEcoute::derniere_parole);
  champ(classe, "derniere_phrase_lui", &EtatEcoute::derniere_phrase_lui);
  champ(classe, "alerte_silence", &EtatEcoute::alerte_silence);
  champ(classe, "session_a_renouveler", &EtatEcoute::session_a_renouveler);
  // A request may start the prompter too, before any listening.
  classe.def_prop_ro("souffleur_demarre", [](Divuzeda& d) { return d.souffleur().demarre(); });
  lier_capture(classe);
}

}  // namespace copilote
