#include <nanobind/stl/filesystem.h>

#include "analyse/demandes.hpp"
#include "copilote/chemins.hpp"
#include "copilote/direct/tables.hpp"
#include "copilote/documents/motifs.hpp"
#include "copilote/documents/tables.hpp"
#include "copilote/echange/recettes.hpp"
#include "copilote/fiches/motifs.hpp"
#include "copilote/journal/grammaire.hpp"
#include "copilote/modes.hpp"
#include "copilote/module.hpp"
#include "copilote/orchestre/applis.hpp"
#include "copilote/parole/hallucinations.hpp"
#include "hote/interpreteur.hpp"
#include "socle/editeur.hpp"

namespace copilote {
namespace {

nb::str texte(std::string_view valeur) {
  return nb::str(valeur.data(), valeur.size());
}

template <std::size_t N>
nb::tuple tuple_de(const std::array<std::string_view, N>& valeurs) {
  nb::list liste;
  for (std::string_view v : valeurs) liste.append(texte(v));
  return nb::tuple(liste);
}

template <class Paires>
nb::dict dict_de(const Paires& paires) {
  nb::dict dictionnaire;
  for (const auto& [cle, valeur] : paires) {
    if constexpr (std::is_same_v<std::decay_t<decltype(valeur)>, std::string_view>)
      dictionnaire[texte(cle)] = texte(valeur);
    else
      dictionnaire[texte(cle)] = valeur;
  }
  return dictionnaire;
}

template <class Paires>
nb::list paires_de(const Paires& paires) {
  nb::list liste;
  for (const auto& [a, b] : paires) liste.append(nb::make_tuple(texte(a), texte(b)));
  return liste;
}

/// The packages and siblings, in the order the application relies on; none is optional.
/// Two are imported here for what their first import does, which no thread may meet: the
/// thread pools' module registers an exit hook, refused once the interpreter shuts down; the
/// microphone library points standard error at the null device while it scans the devices,
/// which would swallow any other thread's trace. A windowed start's missing standard streams
/// are held before all: the sound server's connection, opened as the platform loads, would
/// otherwise take the descriptor that the error log replaces.
void importer_dependances() {
  hote::interpreteur::reserver_descripteurs_standard();
  // Read by the inference runtime once, when it loads (the voice detector's import below):
  // without it, it leaves a device identifier and a telemetry database in the user's cache.
  nb::module_::import_("os").attr("environ")["ORT_DISABLE_TELEMETRY"] = "1";
  for (const char* nom :
       {"numpy", "concurrent.futures.thread", "sounddevice", "plateforme", "webview",
        "faster_whisper", "faster_whisper.vad", "analyse", "beta", "moteurs", "merlune"})
    nb::module_::import_(nom);
}

/// Warnings that are known noise, each by category and module; any other shows.
void taire_les_avertissements_connus() {
  nb::module_ warnings = nb::module_::import_("warnings");
  nb::object builtins = nb::module_::import_("builtins");
  // The microphone library sets the shape of every block it reads, which NumPy deprecates.
  warnings.attr("filterwarnings")("ignore",
                                  nb::arg("category") = builtins.attr("DeprecationWarning"),
                                  nb::arg("module") = "sounddevice");
}

Chemins chemins_du_lancement() {
  nb::module_ sys = nb::module_::import_("sys");
  nb::object spec = nb::module_::import_("importlib.util").attr("find_spec")("copilote");
  Lancement lancement;
  lancement.ici = nb::cast<std::filesystem::path>(
      nb::module_::import_("pathlib").attr("Path")(spec.attr("origin")).attr("parent"));
  lancement.emballe = nb::cast<bool>(nb::bool_(nb::getattr(sys, "frozen", nb::bool_(false))));
  if (lancement.emballe)
    lancement.dossier_emballe = nb::cast<std::filesystem::path>(sys.attr("_MEIPASS"));
  nb::object environnement = nb::module_::import_("os").attr("environ");
  lancement.donnees_demandees =
      nb::cast<std::string>(environnement.attr("get")("TAVELUNE_DONNEES", ""));
  lancement.programmes =
      nb::cast<std::string>(environnement.attr("get")("ProgramFiles", lancement.programmes));
  return calculer_chemins(lancement, [] {
    return nb::cast<std::filesystem::path>(
        nb::module_::import_("plateforme").attr("dossier_donnees")());
  });
}

void exposer_chemins(nb::module_& module, const Chemins& c) {
  nb::object path = nb::module_::import_("pathlib").attr("Path");
  const auto chemin = [&](const std::filesystem::path& p) { return path(p); };
  module.attr("ICI") = chemin(c.ici);
  module.attr("EMBALLE") = c.emballe;
  module.attr("RESSOURCES") = chemin(c.ressources);
  module.attr("DONNEES") = chemin(c.donnees);
  module.attr("VERSION") = VERSION;
  module.attr("PREFS") = chemin(c.prefs);
  module.attr("CACHE") = chemin(c.cache);
  module.attr("CACHE_FICHES") = chemin(c.cache_fiches);
  module.attr("APPELS") = chemin(c.appels);
  module.attr("CONSOMMATION") = chemin(c.consommation);
  module.attr("BRAVE") = chemin(c.brave);
}

nb::dict modes_python() {
  nb::dict modes;
  for (const Mode& m : MODES) {
    nb::dict fiche;
    fiche["consignes"] = texte(m.consignes);
    fiche["connaissances"] = texte(m.connaissances);
    fiche["titre"] = texte(m.titre);
    fiche["usage"] = texte(m.usage);
    fiche["nom"] = texte(m.nom);
    fiche["le"] = texte(m.le);
    fiche["du"] = texte(m.du);
    if (m.pause_demandes) fiche["pause_demandes"] = *m.pause_demandes;
    fiche["echauffement"] = texte(m.echauffement);
    modes[texte(m.cle)] = fiche;
  }
  return modes;
}

void exposer_tables(nb::module_& module) {
  module.attr("MODES") = modes_python();
  module.attr("REGISTRES") = dict_de(REGISTRES);
  module.attr("LIMITE_CONTEXTE") = dict_de(LIMITE_CONTEXTE);
  module.attr("FIN_DE_PHRASE") = hote::motif_python(analyse::fin_de_phrase());
  module.attr("A_REMPLIR") = texte(A_REMPLIR);
  module.attr("NOTE") = texte(NOTE);
  module.attr("AFFICHE") = tuple_de(AFFICHE);
  module.attr("SYNONYMES_RECETTES") = dict_de(SYNONYMES_RECETTES);
  module.attr("HALLUCINATIONS") = tuple_de(HALLUCINATIONS);
  module.attr("PREFIXES_DEMANDE") = tuple_de(PREFIXES_DEMANDE);
  module.attr("GENRES_SANS_DOUBLON") = nb::set(tuple_de(GENRES_SANS_DOUBLON));
  module.attr("APPLIS_APPEL") = paires_de(APPLIS_APPEL);
  module.attr("APPLIS_REUNION") = nb::set(tuple_de(APPLIS_REUNION));

  nb::dict intentions_python;
  for (const Intention& intention : intentions())
    intentions_python[texte(intention.cle)] = hote::motif_python(intention.motif);
  module.attr("INTENTIONS") = intentions_python;
  module.attr("MOTS_CLES_FICHE") = hote::motif_python(motif_mots_cles_fiche());
  module.attr("LIGNE_QUESTION") = hote::motif_python(motif_ligne_question());
  module.attr("LIGNE_RUBRIQUE") = hote::motif_python(motif_ligne_rubrique());
  module.attr("GRAS") = hote::motif_python(motif_gras());
  module.attr("GRILLE") = hote::motif_python(motif_grille());
  module.attr("CHAMPS_GRILLE") = dict_de(CHAMPS_GRILLE);
  module.attr("EXTENSIONS_DOCUMENTS") = tuple_de(EXTENSIONS_DOCUMENTS);
  module.attr("SEGMENT") = hote::motif_python(motif_segment());
  module.attr("LETTRES_ESPACEES") = hote::motif_python(motif_lettres_espacees());
  module.attr("NOMS_DOCUMENTS") = nb::tuple(paires_de(NOMS_DOCUMENTS));

  module.attr("IDENTIFIANT_ECHANGE") = hote::motif_python(motif_identifiant_echange());
  module.attr("LIGNE_JOURNAL") = hote::motif_python(motif_ligne_journal());
  module.attr("FICHE_JOURNAL") = hote::motif_python(motif_fiche_journal());
  module.attr("LATENCE_JOURNAL") = hote::motif_python(motif_latence_journal());
  module.attr("JOURS") = tuple_de(JOURS);
  module.attr("MOIS") = tuple_de(MOIS);
}

}  // namespace

void enregistrer_reglages(nb::module_& module) {
  importer_dependances();
  taire_les_avertissements_connus();
  Chemins c = chemins_du_lancement();
  exposer_chemins(module, c);
  fixer_chemins(std::move(c));
  exposer_tables(module);
  // The feedback link is a publisher's value, read when asked for.
  module.def("__getattr__", [](const std::string& nom) -> nb::object {
    if (nom == "LIEN_AVIS") return nb::str(socle::editeur().lien_avis.c_str());
    throw nb::attribute_error(("module 'copilote' has no attribute '" + nom + "'").c_str());
  });
}

}  // namespace copilote
