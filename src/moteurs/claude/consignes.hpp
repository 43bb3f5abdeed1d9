#pragma once

#include <filesystem>
#include <string_view>

/// The instruction files from which the tool takes its instructions: "c-", 16 random
/// lower-case hexadecimal digits, ".tmp", in the engine cache folder. Each is deleted 15 s
/// after it was written, by an owned thread.
namespace moteurs::claude {

/// Writes `consignes` (UTF-8, the system's line ends) to a new instruction file in the cache
/// folder, created with its parents when missing, arms its deletion, and returns its path.
/// A folder or a file that cannot be written throws ErreurMoteur; no deletion is armed then.
std::filesystem::path fichier_consignes(std::string_view consignes);

/// Removes the instruction files of `dossier` written more than a minute ago: those whose
/// deletion was still armed when an earlier run of the application ended. Never fails.
void nettoyer_consignes(const std::filesystem::path& dossier);

/// At exit: deletes at once the files whose deletion is still armed, and joins its threads.
void effacer_consignes_en_attente();

}  // namespace moteurs::claude
