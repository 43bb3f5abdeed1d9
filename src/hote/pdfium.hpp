#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>

#include "hote/python.hpp"

/// PDF pages as images through the interpreter's `pypdfium2`. The renderer crashes when two
/// threads use it at once, so every use goes through one process-wide lock, held for the life
/// of a Document. The package's errors cross as ErreurPython.
namespace hote::pdfium {

/// The renderer's lock, for work that must stay in step with rendering (the record of which
/// file the page images came from). Waits without the GIL. A thread that holds it may open a
/// Document.
class Verrou {
 public:
  Verrou();

 private:
  std::unique_lock<std::recursive_mutex> verrou_;
};

/// `pypdfium2.PdfDocument(chemin)`, open under the renderer's lock until destroyed.
class Document {
 public:
  explicit Document(const std::filesystem::path& chemin);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  /// `len(document)`.
  [[nodiscard]] std::size_t pages() const;
  /// Page `index` (from 0) rendered at `echelle` (1 gives one pixel per PDF point, 1/72 inch),
  /// as the bytes of a PNG file: `page.render(scale=echelle).to_pil()` saved as PNG.
  [[nodiscard]] std::string rendre_png(std::size_t index, double echelle) const;

 private:
  Verrou verrou_;
  Objet document_;
};

}  // namespace hote::pdfium
