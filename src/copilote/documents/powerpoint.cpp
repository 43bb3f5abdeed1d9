/*
 * Flattens a slide deck into blocks separated by blank lines: for each slide its heading, then its
 * texts and tables in the order of the shapes, then its notes.
 */
#include "copilote/documents/bureautique.hpp"
#include "copilote/documents/tableaux.hpp"
#include "hote/pptx.hpp"
#include "socle/texte.hpp"

namespace copilote {

std::string pptx_en_markdown(const std::filesystem::path& chemin) {
  std::vector<std::string> blocs;
  std::size_t numero = 0;
  for (const auto& diapositive : hote::pptx::lire(chemin)) {
    // Titled slides are counted too, so an untitled third slide is headed "Diapositive 3" whatever
    // the first two are called.
    ++numero;
    const std::string_view titre =
        diapositive.titre ? socle::rogner(*diapositive.titre) : std::string_view();
    blocs.push_back(titre.empty() ? "## Diapositive " + std::to_string(numero)
                                  : "## " + std::string(titre));
    for (const auto& forme : diapositive.formes) {
      // The heading already stands for the title shape, whose text would otherwise appear twice.
      if (forme.est_titre) continue;
      if (forme.genre == hote::pptx::Forme::Genre::texte) {
        // Each non-blank line becomes a block of its own.
        for (std::string_view ligne : socle::lignes(forme.texte))
          if (const auto rognee = socle::rogner(ligne); !rognee.empty()) blocs.emplace_back(rognee);
      } else if (forme.genre == hote::pptx::Forme::Genre::tableau) {
        blocs.push_back(socle::joindre(lignes_de_tableau(forme.tableau), "\n"));
      }
    }
    if (diapositive.notes)
      if (const auto notes = socle::rogner(*diapositive.notes); !notes.empty())
        blocs.emplace_back(notes);
  }
  return socle::joindre(blocs, "\n\n");
}

}  // namespace copilote
