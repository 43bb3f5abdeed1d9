/*
 * Turns table rows into sentence-like lines in two stages. Both overloads of lignes_de_tableau
 * first reduce their cells to single-spaced text, so that from there on an empty string is the one
 * sign of a missing value. They then hand their own copy of the rows to lignes_normalisees, which
 * drops blank rows, chooses the header and writes the lines.
 */
#include "copilote/documents/tableaux.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <utility>

#include "socle/texte.hpp"

namespace copilote {
namespace {

using Rangees = std::vector<std::vector<std::string>>;

std::string texte_heure(const hote::HeureDuJour& h) {
  std::string texte = fmt::format("{:02d}:{:02d}:{:02d}", h.heure, h.minute, h.seconde);
  // The fraction appears only when it is not zero, padded to six digits: 500 microseconds after
  // 09:05 give "09:05:00.000500".
  if (h.microseconde != 0) texte += fmt::format(".{:06d}", h.microseconde);
  return texte;
}

std::string texte_date(const hote::Date& d) {
  return fmt::format("{:04d}-{:02d}-{:02d}", d.annee, d.mois, d.jour);
}

// Hours are not padded and days stand apart: 1 day and 3661 seconds give "1 day, 1:01:01". A
// negative duration carries its sign in the days: -1 day and 82800 seconds give "-1 day,
// 23:00:00".
std::string texte_duree(const hote::Duree& d) {
  std::string texte =
      fmt::format("{}:{:02d}:{:02d}", d.secondes / 3600, d.secondes / 60 % 60, d.secondes % 60);
  if (d.jours != 0)
    texte = fmt::format("{} day{}, ", d.jours, d.jours == 1 || d.jours == -1 ? "" : "s") + texte;
  if (d.microsecondes != 0) texte += fmt::format(".{:06d}", d.microsecondes);
  return texte;
}

// Visitor with one overload for each kind of value. No value gives an empty text, which later
// counts as missing, whereas 0 and False give visible texts and are kept.
struct Forme {
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(bool b) const { return b ? "True" : "False"; }
  std::string operator()(std::int64_t n) const { return std::to_string(n); }
  std::string operator()(double x) const { return socle::repr_flottant(x); }
  std::string operator()(const std::string& t) const { return t; }
  std::string operator()(const hote::DateHeure& dh) const {
    return texte_date(dh.date) + " " + texte_heure(dh.heure);
  }
  std::string operator()(const hote::Date& d) const { return texte_date(d); }
  std::string operator()(const hote::HeureDuJour& h) const { return texte_heure(h); }
  std::string operator()(const hote::Duree& d) const { return texte_duree(d); }
};

// Line breaks inside a cell become spaces as well, which keeps a table row on one output line.
std::string resserrer(std::string_view texte) {
  return socle::joindre(socle::mots(texte), " ");
}

// True also for a row without cells, so such rows are removed before anything reads their first
// cell.
bool vide(const std::vector<std::string>& rangee) {
  return std::all_of(rangee.begin(), rangee.end(), [](const std::string& c) { return c.empty(); });
}

// The cells "Ana", "" and "31" give "Ana ; 31.".
std::string ligne_sans_entete(const std::vector<std::string>& rangee) {
  std::vector<std::string_view> pleines;
  for (const std::string& cellule : rangee)
    if (!cellule.empty()) pleines.push_back(cellule);
  return socle::joindre(pleines, " ; ") + ".";
}

// Both rows must have at least one cell, which lignes_normalisees ensures by removing blank rows
// first. Under the header "Nom", "Âge", "Ville", the row "Ana", "31", "" gives "Ana : Âge : 31.".
std::string ligne(const std::vector<std::string>& entete, const std::vector<std::string>& rangee) {
  std::vector<std::string> elements;
  // A merged range repeats its cell under a repeated header: the pair is told once.
  std::set<std::pair<std::string_view, std::string_view>> pris;
  // Stops at the shorter row, so cells beyond the end of the header are left out. Column 0 is
  // skipped because it serves as the label.
  const std::size_t n = std::min(entete.size(), rangee.size());
  for (std::size_t k = 1; k < n; ++k) {
    const std::string& valeur = rangee[k];
    // Header and value must both match to be skipped: the same value under another header is still
    // told. The set holds views into the two rows, which outlive it.
    if (valeur.empty() || !pris.emplace(entete[k], valeur).second) continue;
    elements.push_back(entete[k].empty() ? valeur : entete[k] + " : " + valeur);
  }
  // A row without a label borrows the header's first cell, which may itself be empty.
  const std::string& etiquette = rangee[0].empty() ? entete[0] : rangee[0];
  if (elements.empty()) return etiquette + ".";
  return etiquette + " : " + socle::joindre(elements, " ; ") + ".";
}

std::vector<std::string> lignes_normalisees(Rangees rangees) {
  // Blank rows go before the header is chosen; a blank line above the table would otherwise become
  // its header.
  std::erase_if(rangees, vide);
  std::vector<std::string> lignes;
  if (rangees.size() < 2) {
    for (const auto& rangee : rangees) lignes.push_back(ligne_sans_entete(rangee));
    return lignes;
  }
  for (std::size_t i = 1; i < rangees.size(); ++i) lignes.push_back(ligne(rangees[0], rangees[i]));
  return lignes;
}

}  // namespace

std::string texte_de_cellule(const Cellule& cellule) {
  return resserrer(std::visit(Forme{}, cellule));
}

std::vector<std::string> lignes_de_tableau(const std::vector<std::vector<Cellule>>& rangees) {
  Rangees textes;
  textes.reserve(rangees.size());
  for (const auto& rangee : rangees) {
    auto& cellules = textes.emplace_back();
    cellules.reserve(rangee.size());
    for (const Cellule& cellule : rangee) cellules.push_back(texte_de_cellule(cellule));
  }
  return lignes_normalisees(std::move(textes));
}

std::vector<std::string> lignes_de_tableau(const std::vector<std::vector<std::string>>& rangees) {
  Rangees textes;
  textes.reserve(rangees.size());
  for (const auto& rangee : rangees) {
    auto& cellules = textes.emplace_back();
    cellules.reserve(rangee.size());
    for (const std::string& cellule : rangee) cellules.push_back(resserrer(cellule));
  }
  return lignes_normalisees(std::move(textes));
}

}  // namespace copilote
