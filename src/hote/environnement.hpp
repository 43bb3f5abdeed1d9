#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// The process's surroundings as the interpreter sees them, so that a change made through
/// `os.environ` is the one read here.
namespace hote::environnement {

/// `os.environ.get(nom)`: none when the variable is not set.
std::optional<std::string> variable(std::string_view nom);
/// `os.environ[nom] = valeur`, or removes the variable when `valeur` is none.
void fixer_variable(std::string_view nom, const std::optional<std::string>& valeur);
/// `pathlib.Path.home()`.
std::filesystem::path dossier_personnel();
/// `tempfile.gettempdir()`.
std::filesystem::path dossier_temporaire();
/// The user's numeric id (`os.getuid()`), as text. Not on Windows.
std::string identifiant_utilisateur();

}  // namespace hote::environnement
