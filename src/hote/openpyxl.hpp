#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "hote/valeur.hpp"

/// Excel workbooks through the interpreter's `openpyxl`. Each call takes the GIL for its length;
/// the package's errors cross as ErreurPython.
namespace hote::openpyxl {

struct Feuille {
  std::string titre;
  /// The stored values of each row, up to its last value; a row without values is empty.
  std::vector<std::vector<Valeur>> rangees;
};

/// `openpyxl.load_workbook(chemin, read_only=True, data_only=True)`: the file is streamed and a
/// formula gives the result last stored with it. For each worksheet, in order, hidden ones
/// included, its `title` and at most `rangees_max` rows from the top of
/// `iter_rows(values_only=True)`, the rows after them never read. The dimension that the sheet
/// declares is ignored (`reset_dimensions`), so a sheet costs the cells it holds. The workbook
/// is closed at the end.
std::vector<Feuille> lire(const std::filesystem::path& chemin, std::size_t rangees_max);

}  // namespace hote::openpyxl
