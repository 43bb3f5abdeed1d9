#pragma once

#include <filesystem>
#include <vector>

namespace plateforme {

/// The per-user data folder: `Tavelune` in the folder that APPDATA names, taken as it is, or
/// in the home folder when APPDATA is not set or empty. Neither created nor tested here.
std::filesystem::path dossier_donnees();

/// Where the Claude Code executable is looked for, in order, when the search path lacks it.
/// Computed from the home folder once, at the first call, which the module makes as it loads;
/// a later change of the home folder does not move it.
const std::vector<std::filesystem::path>& emplacements_claude();

}  // namespace plateforme
