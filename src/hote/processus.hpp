#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Child processes, through the interpreter's `subprocess` and `shutil`.
namespace hote::processus {

/// Starts `commande` (the program, then its arguments) in a session of its own, with its
/// standard streams on the null device, and returns at once: the program is neither awaited
/// nor kept, inherits no descriptor and no ignored or blocked signal, and leaves no ended
/// child behind. A program that cannot be started throws ErreurPython with the interpreter's
/// OSError for the cause (FileNotFoundError when it does not exist, PermissionError or
/// "Exec format error" when it cannot be run).
void lancer_detache(const std::vector<std::string>& commande);

/// Starts `commande` with the Windows creation flags `drapeaux` (such as a console of its own)
/// and its standard streams left as they are, and returns at once: the child is neither
/// awaited nor kept. A program that cannot be started throws ErreurPython.
void lancer_avec_drapeaux(const std::vector<std::string>& commande, std::uint32_t drapeaux);

/// `shutil.which(nom)`: the program's path on the search path, none when absent.
std::optional<std::filesystem::path> trouver_programme(std::string_view nom);

}  // namespace hote::processus
