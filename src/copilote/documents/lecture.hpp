#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace copilote {

/// A document that its reader opened but cannot turn into text (a PDF locked by a password).
/// The message is French and names the file.
struct ErreurDocument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The document text of one file: blocks separated by one blank line, headings as "## "
/// blocks, tables as the lines of the table formatter. The reader follows the file's last
/// suffix, lower-cased (.pdf, .docx, .xlsx, .pptx); any other file is read as UTF-8 text, bad
/// bytes becoming U+FFFD and line ends becoming single line feeds. A file of no bytes is an
/// empty document whatever its suffix (what a desktop's "New document" leaves).
/// Throws what the reader throws (a missing, damaged or unreadable file, ErreurDocument).
std::string lire_document(const std::filesystem::path& chemin);

}  // namespace copilote
