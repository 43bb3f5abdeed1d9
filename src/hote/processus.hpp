#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Child processes, through the interpreter's `subprocess` and `shutil`.
namespace hote::processus {

/// Starts `commande` (the program, then its arguments) in a session of its own, with its
/// standard streams on the null device, and returns at once: the child is neither awaited nor
/// kept, and inherits no descriptor. A program that cannot be started throws ErreurPython
/// (FileNotFoundError when it does not exist).
void lancer_detache(const std::vector<std::string>& commande);

/// `shutil.which(nom)`: the program's path on the search path, none when absent.
std::optional<std::filesystem::path> trouver_programme(std::string_view nom);

}  // namespace hote::processus
