/*
 * Turns a file into document text by picking a reader from the suffix of its name; the content
 * plays no part in the choice. A file of no bytes is answered first, and whatever a reader throws
 * passes to the caller unchanged.
 */
#include "copilote/documents/lecture.hpp"

#include <system_error>

#include "copilote/documents/bureautique.hpp"
#include "copilote/documents/pdf.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

/// The last component from its last dot on, lower-cased; empty without a dot.
std::string suffixe(const std::filesystem::path& chemin) {
  const std::string nom = socle::texte_du_chemin(chemin.filename());
  const auto point = nom.rfind('.');
  if (point == std::string::npos) return {};
  return socle::minuscules(std::string_view(nom).substr(point));
}

bool sans_octet(const std::filesystem::path& chemin) {
  std::error_code erreur;
  // The error_code overloads keep a missing or unreachable file from throwing here: it gives
  // false, and the reader then meets the failure itself.
  if (!std::filesystem::is_regular_file(chemin, erreur)) return false;
  const auto taille = std::filesystem::file_size(chemin, erreur);
  return !erreur && taille == 0;
}

}  // namespace

std::string lire_document(const std::filesystem::path& chemin) {
  // Must stay ahead of the suffix tests, or an empty ".pdf" would reach the PDF reader.
  if (sans_octet(chemin)) return {};
  const std::string type = suffixe(chemin);
  if (type == ".pdf") return pdf_en_markdown(chemin);
  if (type == ".docx") return docx_en_markdown(chemin);
  if (type == ".xlsx") return xlsx_en_markdown(chemin);
  if (type == ".pptx") return pptx_en_markdown(chemin);
  return socle::lire_texte(chemin);
}

}  // namespace copilote
