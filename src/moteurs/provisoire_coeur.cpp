// Placeholders until the engine configuration, usage records and the request registry exist.
#include "moteurs/config.hpp"
#include "moteurs/flux.hpp"
#include "moteurs/usage.hpp"

namespace moteurs {

// Only binds the reference; nothing is registered, so flux must outlive this object only if flux_
// is read.
EnCours::EnCours(Flux& flux) : flux_(flux) {}
EnCours::~EnCours() = default;
void interrompre_tout() {}
// The operand is ignored, so a total being accumulated keeps the value it started with.
Compteurs& Compteurs::operator+=(const Compteurs&) {
  return *this;
}
void suivre_usage(RappelUsage) {}
void signaler(std::string_view, const std::optional<std::string>&, const std::optional<Compteurs>&,
              std::optional<double>) {}
// The argument is unused: the one key matches the one engine that moteur_actif returns.
std::string_view cle_du_moteur(Moteur) {
  return "claude_code";
}
void configurer(std::string_view, std::filesystem::path, LectureCompatibles) {}
Moteur moteur_actif() {
  return Moteur::claude_code;
}
// Throws std::filesystem::filesystem_error when the system has no usable temporary folder.
std::filesystem::path dossier_cache() {
  return std::filesystem::temp_directory_path();
}
ParametresCompatibles compatibles() {
  return {};
}
bool moteur_configure() {
  return false;
}
bool recherche_disponible() {
  return true;
}
std::optional<std::filesystem::path> chemin_claude() {
  return std::nullopt;
}
// An absent key is an empty optional, which callers can tell apart from a key that is an empty
// string.
std::optional<std::string> cle_api() {
  return std::nullopt;
}
std::optional<std::string> cle_compatible() {
  return std::nullopt;
}
void enregistrer_cle_api(std::string_view) {}
void enregistrer_cle_compatible(std::string_view) {}
std::optional<std::string> cle_pour(std::string_view) {
  return std::nullopt;
}

}  // namespace moteurs
