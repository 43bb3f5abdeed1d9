// Prepared answers, intents, passages, sentences, answer packs and the interview grid.
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/vector.h>

#include "copilote/fiches/fiches.hpp"
#include "copilote/fiches/python.hpp"
#include "copilote/module.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

/// A path or path text, as `os.fspath` gives it.
fs::path chemin_de(nb::handle chemin) {
  // os.fspath accepts str and pathlib.Path alike and raises TypeError for objects such as a
  // number.
  return socle::chemin(nb::cast<std::string>(nb::module_::import_("os").attr("fspath")(chemin)));
}

}  // namespace

void enregistrer_fiches(nb::module_& module) {
  module.attr("TAILLE_PASSAGE") = TAILLE_PASSAGE;

  module.def(
      "reponses_preparees",
      [](nb::handle dossier) {
        const fs::path chemin = chemin_de(dossier);
        // Declared outside the inner block so that the result outlives the release guard, whose
        // destructor takes the GIL back before liste_de creates Python objects.
        std::vector<Entree> entrees;
        {
          // The folder is read without the GIL, so other Python threads can run meanwhile. Nothing
          // in this block may touch a Python object, which is why the path is converted before it.
          nb::gil_scoped_release sans_gil;
          entrees = reponses_preparees(chemin);
        }
        return python::liste_de(entrees);
      },
      nb::arg("dossier"));

  module.def(
      "intentions",
      [](const std::string& texte) {
        // A set carries no order, so the table order of intentions_de is lost here.
        nb::set cles;
        for (const std::string& cle : intentions_de(texte)) cles.add(python::texte(cle));
        return cles;
      },
      nb::arg("texte"));

  module.def(
      "passages_des_documents",
      [](nb::handle dossier) {
        const fs::path chemin = chemin_de(dossier);
        std::vector<Passage> passages;
        {
          nb::gil_scoped_release sans_gil;
          passages = passages_des_documents(chemin);
        }
        return python::liste_de(passages);
      },
      nb::arg("dossier"));

  module.def(
      "phrases_du_texte",
      [](const std::string& texte) {
        // The GIL stays held: this only works on the text already in memory, with no folder to
        // read.
        std::vector<std::string> phrases = phrases_du_texte(texte);
        return python::liste_de_textes(phrases);
      },
      nb::arg("texte"));

  module.def(
      "packs_du_mode",
      [](const std::string& mode) {
        std::vector<fs::path> packs;
        {
          // The mode is already a std::string of its own at this point, so the search needs no
          // Python object.
          nb::gil_scoped_release sans_gil;
          packs = packs_du_mode(mode);
        }
        // Callers receive pathlib.Path objects, not text; the class is looked up once, then called
        // for each pack.
        nb::object path = nb::module_::import_("pathlib").attr("Path");
        nb::list liste;
        for (const fs::path& p : packs)
          liste.append(path(python::texte(socle::texte_du_chemin(p))));
        return liste;
      },
      nb::arg("mode"));

  module.def(
      "grille_des_documents",
      [](nb::handle dossier) {
        const fs::path chemin = chemin_de(dossier);
        std::vector<QuestionGrille> grille;
        {
          nb::gil_scoped_release sans_gil;
          grille = grille_des_documents(chemin);
        }
        return python::liste_de(grille);
      },
      nb::arg("dossier"));
}

}  // namespace copilote
