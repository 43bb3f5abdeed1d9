#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// PowerPoint presentations through the interpreter's `python-pptx` (`pptx`). Each call takes
/// the GIL for its length; the package's errors cross as ErreurPython.
namespace hote::pptx {

struct Forme {
  enum class Genre { texte, tableau, autre };
  Genre genre = Genre::autre;
  bool est_titre = false;  ///< the shape equals the slide's title placeholder
  std::string texte;       ///< `text_frame.text` of a shape with a text frame
  /// The `text` of each cell of each row of a shape that has a table.
  std::vector<std::vector<std::string>> tableau;
};

struct Diapositive {
  std::optional<std::string> titre;  ///< the `text` of `shapes.title`, when there is one
  std::vector<Forme> formes;         ///< in the slide's order
  std::optional<std::string> notes;  ///< the `text` of the notes slide's notes text frame
};

/// `pptx.Presentation(chemin)`, then its `slides` in order. Text inside a group is not read.
std::vector<Diapositive> lire(const std::filesystem::path& chemin);

}  // namespace hote::pptx
