#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "copilote/modes.hpp"

namespace copilote {

/// The standing instructions of the AI conversation in `mode`: the mode's template filled
/// with the knowledge text of `dossier` (its outline when it is too long) and the oral style
/// for `registre` (a key of REGISTRES; any other word gets "auto"), then the web-search
/// instruction when the engine in use can search.
std::string consignes_du_mode(const Mode& mode, const std::filesystem::path& dossier,
                              std::string_view registre);

}  // namespace copilote
