// Knowledge folders, the knowledge text, the AI instructions of a mode and the viewer.
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/vector.h>

#include "copilote/documents/connaissances.hpp"
#include "copilote/documents/consignes.hpp"
#include "copilote/documents/contexte.hpp"
#include "copilote/documents/html.hpp"
#include "copilote/documents/noms.hpp"
#include "copilote/documents/ouverture.hpp"
#include "copilote/documents/pages.hpp"
#include "copilote/module.hpp"
#include "copilote/textes.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

nb::str texte_python(std::string_view texte) {
  // Bytes that are not valid UTF-8 become U+FFFD where a strict decoding would raise. Creates a
  // Python object, so the caller must hold the GIL.
  return nb::steal<nb::str>(
      PyUnicode_DecodeUTF8(texte.data(), static_cast<Py_ssize_t>(texte.size()), "replace"));
}

/// A path or path text, as `os.fspath` gives it.
std::string texte_de_chemin(nb::handle chemin) {
  // os.fspath takes text and path objects alike and raises TypeError for anything else, None
  // included; an optional path therefore goes through texte_donne.
  return nb::cast<std::string>(nb::module_::import_("os").attr("fspath")(chemin));
}

fs::path chemin_de(nb::handle chemin) {
  return socle::chemin(texte_de_chemin(chemin));
}

/// A path text that counts only when given and not empty.
std::optional<std::string> texte_donne(nb::handle valeur) {
  // None and "" both give no value, so an empty field in the caller counts as no choice.
  if (valeur.is_none()) return std::nullopt;
  std::string texte = texte_de_chemin(valeur);
  if (texte.empty()) return std::nullopt;
  return texte;
}

const Mode& mode_de(const std::string& cle) {
  // An unknown key reaches Python as a KeyError carrying that key.
  if (const Mode* m = mode(cle)) return *m;
  throw nb::key_error(cle.c_str());
}

/// The folder that the settings choose for `mode`: `reglages["dossiers"][mode]`, when that
/// mapping and entry are there and not empty.
std::optional<std::string> choix_du_reglage(nb::handle reglages, const std::string& mode) {
  if (reglages.is_none()) return std::nullopt;
  // Calls the mapping's own "get", so a missing key gives None and no exception.
  nb::object dossiers = reglages.attr("get")("dossiers");
  // The truth test treats an empty mapping like an absent one; the one below does the same for the
  // entry. For a mode "x", {"dossiers": {}} and {"dossiers": {"x": ""}} both give no value.
  if (dossiers.is_none() || !nb::bool_(dossiers)) return std::nullopt;
  nb::object choix = dossiers.attr("get")(mode);
  if (choix.is_none() || !nb::bool_(choix)) return std::nullopt;
  return texte_donne(choix);
}

}  // namespace

void enregistrer_documents(nb::module_& module) {
  // Releases the GIL for the whole body of a function, after its arguments are converted and until
  // its result is ready. It suits only functions that take and return plain C++ values; those that
  // handle Python objects release the GIL themselves, further in.
  auto sans_gil = nb::call_guard<nb::gil_scoped_release>();

  module.def(
      "dossier_du_mode",
      [](const std::string& cle, nb::handle reglages, nb::handle force) {
        // The mode is checked first, so an unknown key raises KeyError even when a folder is
        // forced.
        const Mode& m = mode_de(cle);
        // The settings and the forced folder are copied into C++ strings here, because no Python
        // object may be touched once the GIL is released below.
        const std::optional<std::string> choix = choix_du_reglage(reglages, cle);
        const std::optional<std::string> force_texte = texte_donne(force);
        nb::gil_scoped_release sans;
        return dossier_du_mode(m, choix, force_texte);
      },
      nb::arg("mode"), nb::arg("reglages").none(), nb::arg("force").none() = nb::none());
  module.def(
      "charger_connaissances",
      [](nb::handle chemin) {
        const fs::path p = chemin_de(chemin);
        std::string texte;
        {
          // The inner block gives the GIL back at its closing brace, before texte_python creates
          // its object; texte is declared outside so that it outlives the block.
          nb::gil_scoped_release sans;
          texte = charger_connaissances(p);
        }
        return texte_python(texte);
      },
      nb::arg("chemin"));

  module.def(
      "contexte_trop_gros", [](const std::string& c) { return contexte_trop_gros(c); },
      nb::arg("contexte"), sans_gil);
  module.def(
      "sommaire_des_documents", [](const std::string& c) { return sommaire_des_documents(c); },
      nb::arg("contexte"), sans_gil);

  module.def(
      "consignes_du_mode",
      [](const std::string& cle, nb::handle dossier, nb::handle registre) {
        // The key and both arguments are turned into C++ values before the release, so a bad one
        // raises while the GIL is still held.
        const Mode& m = mode_de(cle);
        const fs::path d = chemin_de(dossier);
        // Only a text can name a register; anything else gets "auto".
        const std::string r = nb::isinstance<nb::str>(registre) ? nb::cast<std::string>(registre)
                                                                : std::string("auto");
        std::string consignes;
        {
          nb::gil_scoped_release sans;
          consignes = consignes_du_mode(m, d, r);
        }
        return texte_python(consignes);
      },
      nb::arg("mode"), nb::arg("dossier"), nb::arg("registre").none() = "auto");

  module.def(
      "nom_document",
      [](nb::handle fichier) {
        const fs::path p = chemin_de(fichier);
        // The result is a C++ value: the GIL is taken back when this guard ends, before nanobind
        // converts it for Python.
        nb::gil_scoped_release sans;
        return nom_document(p);
      },
      nb::arg("fichier"));
  module.def(
      "titre_pack",
      [](nb::handle fichier) {
        const fs::path p = chemin_de(fichier);
        nb::gil_scoped_release sans;
        return titre_pack(p);
      },
      nb::arg("fichier"));

  module.def(
      "pages_pdf",
      [](nb::handle fichier) {
        const fs::path p = chemin_de(fichier);
        // Held released for the whole call, so other Python threads go on running while pages are
        // rendered.
        nb::gil_scoped_release sans;
        return pages_pdf(p);
      },
      nb::arg("fichier"));
  module.def(
      "markdown_en_html",
      [](nb::handle fichier) {
        const fs::path p = chemin_de(fichier);
        // Declared outside the block because the Python objects are built from it once the GIL is
        // back.
        DocumentHtml document;
        {
          nb::gil_scoped_release sans;
          document = markdown_en_html(p);
        }
        // Python receives the pair (html, headings), each heading a dictionary with "id", "niveau"
        // and "texte", in the order of the document's list.
        nb::list titres;
        for (const TitreHtml& titre : document.titres) {
          nb::dict entree;
          entree["id"] = texte_python(titre.id);
          entree["niveau"] = titre.niveau;
          entree["texte"] = texte_python(titre.texte);
          titres.append(entree);
        }
        return nb::make_tuple(texte_python(document.html), titres);
      },
      nb::arg("fichier"));
  module.def(
      "ouvrir_fichier",
      [](nb::handle fichier) {
        const fs::path p = chemin_de(fichier);
        // If the opening throws, unwinding ends this guard first, so the GIL is held again when
        // the exception is turned into a Python one.
        nb::gil_scoped_release sans;
        ouvrir_fichier(p);
      },
      nb::arg("fichier"));
  // Copied into the module once, when it is registered.
  module.attr("STYLE_ORAL") = texte_python(textes::STYLE_ORAL);
  module.attr("RECHERCHE") = texte_python(textes::RECHERCHE);

  // The address alone, so that it can be checked with paths of other systems.
  module.def(
      "_adresse_fichier", [](const std::string& chemin) { return adresse_fichier(chemin); },
      nb::arg("chemin"));
}

}  // namespace copilote
