#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "copilote/modes.hpp"

namespace copilote {

/// The knowledge folder of `mode`: `force` when given (under the data folder unless absolute;
/// neither created nor filled), else the folder chosen for the mode (`choix`, under the data
/// folder unless absolute), else the mode's own folder. A folder that does not exist yet is
/// created with its parents and receives a copy of the mode's starter documents.
/// Throws ErreurFichier when the folder cannot be created or a starter cannot be copied.
std::filesystem::path dossier_du_mode(const Mode& mode, const std::optional<std::string>& choix,
                                      const std::optional<std::string>& force);

/// The knowledge text of a folder, or of a single file: one block per document,
/// "===== Document : <name> =====", a line feed and the document's text without surrounding
/// white space, the blocks separated by one blank line. A document that cannot be read is
/// left out, and reported on standard error when its failure is new (not at every load of an
/// unchanged damaged file). Throws ErreurFichier when the folder cannot be listed.
std::string charger_connaissances(const std::filesystem::path& chemin);

}  // namespace copilote
