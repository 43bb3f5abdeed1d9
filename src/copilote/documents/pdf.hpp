#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace copilote {

/// A PDF as document text, page by page from the laid-out text: letter-spaced capitals joined,
/// tables written as table lines, the rest as headings and paragraphs. Empty when no page
/// gives text. Throws the PDF package's error when the file cannot be opened or read.
std::string pdf_en_markdown(const std::filesystem::path& chemin);

/// The prose of one page: short title-like lines become "## " headings, the other lines are
/// joined into paragraphs. Blocks are separated by one blank line.
std::string pdf_en_sections(std::string_view texte);

}  // namespace copilote
