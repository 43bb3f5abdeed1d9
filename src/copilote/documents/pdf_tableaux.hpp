#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace copilote {

struct TableauPdf {
  /// One cell per column in every row; the first row is the header. At least two rows.
  std::vector<std::vector<std::string>> rangees;
  /// The first line after the table: the blank or rejected line that ended it, or the end.
  std::size_t fin = 0;
};

/// The table that starts at line `debut` of a page's laid-out text, if one does. Columns are
/// the start positions (in characters) of the runs of the header line, runs being separated by
/// two spaces or more; a header line of two runs may take its columns from a wider second line,
/// and the two then form the header together. A line with an empty first cell, or after a
/// first cell ending in "-", continues the row above. A blank line ends the table.
/// `debut` must be less than the number of lines.
std::optional<TableauPdf> tableau_pdf(const std::vector<std::string_view>& lignes,
                                      std::size_t debut);

}  // namespace copilote
