#pragma once

#include <string>
#include <vector>

#include "hote/valeur.hpp"

namespace copilote {

/// A cell as a reader gives it: a text for Word, PowerPoint and PDF tables, the stored value
/// for a spreadsheet.
using Cellule = hote::Valeur;

/// A table as one sentence-like line per data row: the row's label, then its cells paired with
/// the header row's («Ana : Âge : 31.»). The first non-empty row is the header row; with fewer
/// than two non-empty rows each row is its cells joined with " ; ". Only no value and blank
/// text are empty: 0 and False are values. Never fails; ragged rows are fine.
std::vector<std::string> lignes_de_tableau(const std::vector<std::vector<Cellule>>& rangees);
std::vector<std::string> lignes_de_tableau(const std::vector<std::vector<std::string>>& rangees);

/// A cell's text form, white space runs made one space and trimmed; empty for no value.
/// Values are written as the interpreter's `str` writes them («False», «12.0», «0:00:00»).
std::string texte_de_cellule(const Cellule& cellule);

}  // namespace copilote
