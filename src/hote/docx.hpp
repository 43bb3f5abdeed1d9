#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

/// Word files through the interpreter's `python-docx` (`docx`). Each call takes the GIL for its
/// length; the package's errors cross as ErreurPython.
namespace hote::docx {

struct Paragraphe {
  std::string texte;  ///< `Paragraph.text`
  std::string style;  ///< the `name` of its `style`; empty without style or name
};

/// The `text` of each cell of each row: one cell per grid column, so a merged cell repeats.
using Tableau = std::vector<std::vector<std::string>>;

using Element = std::variant<Paragraphe, Tableau>;

/// `docx.Document(chemin)`, then the paragraphs and tables among the children of the body, in
/// document order. Headers, footers, notes and comments are not part of the body.
std::vector<Element> corps(const std::filesystem::path& chemin);

}  // namespace hote::docx
