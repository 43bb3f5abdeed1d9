#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

/// Office Open XML documents as document text, through the interpreter's packages. Each reader
/// lets the package's own error through: a damaged file, another format under the suffix, a
/// protected document, a missing package.
namespace copilote {

/// Rows read from the top of each worksheet.
inline constexpr std::size_t RANGEES_MAX_CLASSEUR = 3000;

/// A Word file: paragraphs of the body in order, headings as "## " blocks, tables as lines.
std::string docx_en_markdown(const std::filesystem::path& chemin);
/// An Excel workbook: one "## <sheet>" block per sheet with lines, holding the table lines of
/// its first `rangees_max` rows. Stored values, never formulas.
std::string xlsx_en_markdown(const std::filesystem::path& chemin,
                             std::size_t rangees_max = RANGEES_MAX_CLASSEUR);
/// A PowerPoint presentation: per slide a heading, its text lines, tables and notes.
std::string pptx_en_markdown(const std::filesystem::path& chemin);

}  // namespace copilote
