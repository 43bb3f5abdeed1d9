/*
 * Finds a table by horizontal alignment alone. Each line is cut into runs, the start positions of
 * the header's runs become the columns, and the runs of the lines below are dropped into those
 * columns until a blank or too crowded line. Positions count characters, not bytes, so an accented
 * letter does not shift a column. The runs are views into the page text, while the finished cells
 * are strings of their own.
 */
#include "copilote/documents/pdf_tableaux.hpp"

#include <algorithm>

#include "copilote/documents/motifs.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

struct Segment {
  std::size_t position = 0;  ///< in characters from the start of the line
  std::size_t longueur = 0;  ///< in characters
  std::string_view texte;
};

std::vector<Segment> segments(std::string_view ligne) {
  std::vector<Segment> resultat;
  std::size_t octet = 0;
  std::size_t position = 0;
  for (const auto& trouve : motif_segment().toutes(ligne)) {
    // The byte offset and the character position advance together from one run's start to the
    // next, so the text in between, previous run included, is measured once.
    position += socle::longueur(ligne.substr(octet, trouve.debut() - octet));
    octet = trouve.debut();
    resultat.push_back({position, socle::longueur(trouve.texte()), trouve.texte()});
  }
  return resultat;
}

/// At least three runs, each at least three characters after the end of the one before.
bool large(const std::vector<Segment>& morceaux) {
  if (morceaux.size() < 3) return false;
  for (std::size_t k = 1; k < morceaux.size(); ++k)
    if (morceaux[k].position < morceaux[k - 1].position + morceaux[k - 1].longueur + 3)
      return false;
  return true;
}

/// A run may start up to two characters left of its column; text left of the first column
/// belongs to it.
std::size_t colonne(const std::vector<std::size_t>& colonnes, std::size_t position) {
  // With columns 0, 20 and 40, a run at 18 is looked up as 20 and falls in column 1; a run at 17
  // is looked up as 19 and stays in column 0.
  const auto apres = std::upper_bound(colonnes.begin(), colonnes.end(), position + 2);
  if (apres == colonnes.begin()) return 0;
  return static_cast<std::size_t>(apres - colonnes.begin()) - 1;
}

std::string rogne(std::string_view texte) {
  return std::string(socle::rogner(texte));
}

bool blanche(std::string_view ligne) {
  return socle::rogner(ligne).empty();
}

}  // namespace

std::optional<TableauPdf> tableau_pdf(const std::vector<std::string_view>& lignes,
                                      std::size_t debut) {
  std::vector<Segment> entete = segments(lignes[debut]);
  const std::vector<Segment> suivante =
      debut + 1 < lignes.size() ? segments(lignes[debut + 1]) : std::vector<Segment>{};
  // The second line wins even over a first line wide enough by itself: three runs above four give
  // four columns.
  const bool entete_double =
      entete.size() >= 2 && large(suivante) && suivante.size() > entete.size();
  if (entete_double)
    entete = suivante;
  else if (!large(entete))
    return std::nullopt;
  std::vector<std::size_t> colonnes;
  for (const Segment& s : entete) colonnes.push_back(s.position);

  std::vector<std::vector<std::string>> rangees;
  std::size_t i = debut;
  for (; i < lignes.size() && !blanche(lignes[i]); ++i) {
    const std::vector<Segment> morceaux = segments(lignes[i]);
    // One run more than the columns is tolerated, and two runs then share a cell: with three
    // columns, four runs pass and five end the table.
    if (morceaux.empty() || (i > debut && morceaux.size() > colonnes.size() + 1)) break;
    std::vector<std::string> cellules(colonnes.size());
    for (const Segment& s : morceaux) {
      std::string& cellule = cellules[colonne(colonnes, s.position)];
      cellule = rogne(cellule + " " + std::string(s.texte));
    }
    // Merges the second header line column by column. This comes before the continuation rule,
    // which would take the line only for an empty first cell or a hyphen.
    if (entete_double && i == debut + 1 && rangees.size() == 1) {
      for (std::size_t k = 0; k < cellules.size(); ++k)
        rangees[0][k] = rogne(rangees[0][k] + " " + cellules[k]);
    } else if (!rangees.empty() &&
               (cellules[0].empty() || socle::finit_par(rangees.back()[0], "-"))) {
      auto& derniere = rangees.back();
      for (std::size_t k = 0; k < cellules.size(); ++k) {
        if (cellules[k].empty()) continue;
        // A hyphen is kept and joined without a space: "Jean-" then "Pierre" gives "Jean-Pierre".
        derniere[k] = socle::finit_par(derniere[k], "-") ? derniere[k] + cellules[k]
                                                         : rogne(derniere[k] + " " + cellules[k]);
      }
    } else {
      rangees.push_back(std::move(cellules));
    }
  }
  // A header alone is no table; lire_page then keeps the line as prose and tries again from the
  // next one.
  if (rangees.size() < 2) return std::nullopt;
  return TableauPdf{std::move(rangees), i};
}

}  // namespace copilote
