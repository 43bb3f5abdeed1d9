/*
 * Turns the body of a Word document into blocks separated by blank lines, in document order: each
 * element is visited by Bloc, which appends headings, paragraphs and tables to one shared list.
 */
#include "copilote/documents/bureautique.hpp"
#include "copilote/documents/tableaux.hpp"
#include "hote/docx.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

/// Every heading level, and a title, gives a "## " block, so that the outline finds it.
bool style_de_titre(std::string_view style) {
  // Compares prefixes in lower case, so "Heading 2" and "Titre 1" match while "Subtitle" does not.
  const std::string nom = socle::minuscules(style);
  return socle::commence_par(nom, "heading") || socle::commence_par(nom, "titre") ||
         socle::commence_par(nom, "title");
}

// Holds a reference to the caller's list, so its const operators can still append to it; it must
// not outlive that list.
struct Bloc {
  std::vector<std::string>& blocs;

  void operator()(const hote::docx::Paragraphe& p) const {
    const std::string_view texte = socle::rogner(p.texte);
    if (texte.empty()) return;
    blocs.push_back(style_de_titre(p.style) ? "## " + std::string(texte) : std::string(texte));
  }
  void operator()(const hote::docx::Tableau& t) const {
    blocs.push_back(socle::joindre(lignes_de_tableau(t), "\n"));
  }
};

}  // namespace

std::string docx_en_markdown(const std::filesystem::path& chemin) {
  std::vector<std::string> blocs;
  for (const auto& element : hote::docx::corps(chemin)) std::visit(Bloc{blocs}, element);
  return socle::joindre(blocs, "\n\n");
}

}  // namespace copilote
