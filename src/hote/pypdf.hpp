#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "hote/python.hpp"

/// PDF text through the interpreter's `pypdf`, looked up when a document is opened. Each call
/// takes the GIL for its length; the package's errors cross as ErreurPython. The package's own
/// log lines (what it mended in a damaged file) are kept off standard error.
namespace hote::pypdf {

/// `pypdf.PdfReader(chemin)`: the file is read whole when it opens.
class Lecteur {
 public:
  explicit Lecteur(const std::filesystem::path& chemin);

  /// `is_encrypted`.
  [[nodiscard]] bool chiffre() const;
  /// `decrypt(mot_de_passe)`: whether the password opened the document.
  bool dechiffrer(std::string_view mot_de_passe);
  /// `len(pages)`.
  [[nodiscard]] std::size_t pages() const;
  /// `pages[page].extract_text(extraction_mode="layout")`: lines in reading order, the space
  /// between two texts of a line kept as a run of spaces. Empty when it gives nothing.
  [[nodiscard]] std::string texte_mis_en_page(std::size_t page) const;
  /// `pages[page].extract_text()`.
  [[nodiscard]] std::string texte_brut(std::size_t page) const;

 private:
  Objet lecteur_;
};

}  // namespace hote::pypdf
