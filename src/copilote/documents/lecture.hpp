#pragma once

#include <filesystem>
#include <string>

namespace copilote {

/// The document text of one file: blocks separated by one blank line, headings as "## "
/// blocks, tables as the lines of the table formatter. The reader follows the file's last
/// suffix, lower-cased (.pdf, .docx, .xlsx, .pptx); any other file is read as UTF-8 text, bad
/// bytes becoming U+FFFD and line ends becoming single line feeds.
/// Throws what the reader throws (a missing, damaged or unreadable file).
std::string lire_document(const std::filesystem::path& chemin);

}  // namespace copilote
