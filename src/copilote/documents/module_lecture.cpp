// The document readers.
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/vector.h>

#include "copilote/documents/bureautique.hpp"
#include "copilote/documents/lecture.hpp"
#include "copilote/documents/pdf.hpp"
#include "copilote/documents/pdf_tableaux.hpp"
#include "copilote/documents/tableaux.hpp"
#include "copilote/module.hpp"
#include "hote/valeur.hpp"

namespace copilote {
namespace {

using SansGil = nb::call_guard<nb::gil_scoped_release>;

std::vector<std::vector<Cellule>> rangees_de(nb::handle rangees) {
  std::vector<std::vector<Cellule>> resultat;
  // Accepts any iterable of iterables, and rows may differ in length. Each step handles Python
  // objects, so the GIL must be held throughout.
  for (nb::handle rangee : rangees) {
    // The reference holds while the row is filled, since resultat grows only at the next turn of
    // the outer loop.
    auto& cellules = resultat.emplace_back();
    for (nb::handle cellule : rangee) cellules.push_back(hote::valeur_de(cellule.ptr()));
  }
  return resultat;
}

nb::object tableau_python(const std::vector<std::string>& lignes, std::size_t debut) {
  // Checked before the search, so an empty list raises IndexError even for 0.
  if (debut >= lignes.size()) throw nb::index_error("debut hors des lignes");
  std::optional<TableauPdf> tableau;
  {
    nb::gil_scoped_release sans_gil;
    // The views point into lignes, which the caller keeps alive for the whole call.
    const std::vector<std::string_view> vues(lignes.begin(), lignes.end());
    tableau = tableau_pdf(vues, debut);
  }
  // Without a table the pair is (None, debut), the position unchanged; with one it is the rows and
  // the table's fin.
  if (!tableau) return nb::make_tuple(nb::none(), debut);
  return nb::make_tuple(nb::cast(tableau->rangees), tableau->fin);
}

}  // namespace

void enregistrer_lecture(nb::module_& module) {
  // The readers work on C++ values alone, so the guard can release the GIL for the whole
  // conversion.
  module.def("lire_document", &lire_document, nb::arg("chemin"), SansGil());
  module.def("pdf_en_markdown", &pdf_en_markdown, nb::arg("chemin"), SansGil());
  module.def(
      "pdf_en_sections", [](const std::string& texte) { return pdf_en_sections(texte); },
      nb::arg("texte"), SansGil());
  // Registered without the guard: tableau_python builds Python objects and releases the GIL only
  // around the search.
  module.def("tableau_pdf", &tableau_python, nb::arg("lignes"), nb::arg("debut"));
  module.def("docx_en_markdown", &docx_en_markdown, nb::arg("chemin"), SansGil());
  module.def("xlsx_en_markdown", &xlsx_en_markdown, nb::arg("chemin"),
             nb::arg("rangees_max") = RANGEES_MAX_CLASSEUR, SansGil());
  module.def("pptx_en_markdown", &pptx_en_markdown, nb::arg("chemin"), SansGil());
  module.def(
      "lignes_de_tableau",
      [](nb::handle rangees) {
        // The cells are copied out of Python first; only then can the formatting run without the
        // GIL.
        const auto cellules = rangees_de(rangees);
        nb::gil_scoped_release sans_gil;
        return lignes_de_tableau(cellules);
      },
      nb::arg("rangees"));
}

}  // namespace copilote
