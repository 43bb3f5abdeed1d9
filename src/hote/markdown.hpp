#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Markdown to HTML, through the interpreter's `markdown`. Each call takes the GIL for its
/// length; a failure (the package missing included) throws ErreurPython.
namespace hote::markdown {

/// A heading as the "toc" extension lists it, with the headings nested under it.
struct Titre {
  int niveau = 0;
  std::string id;    ///< the `id` the converter gave the heading element
  std::string html;  ///< its content as HTML, the raw HTML written in it included
  std::vector<Titre> enfants;
};

struct Conversion {
  std::string html;
  std::vector<Titre> titres;  ///< `toc_tokens`: empty unless the "toc" extension is given
};

/// `markdown.Markdown(extensions=extensions).convert(texte)` with a new converter.
Conversion convertir(std::string_view texte, const std::vector<std::string_view>& extensions);

}  // namespace hote::markdown
