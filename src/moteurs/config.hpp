#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plateforme/drapeaux.hpp"

namespace moteurs {

/// The Anthropic API's model identifier of each model alias.
struct ModeleApi {
  std::string_view alias;
  std::string_view identifiant;
};
inline constexpr std::array<ModeleApi, 2> MODELES_API = {{
    {"haiku", "claude-haiku-5-5"},
    {"sonnet", "claude-sonnet-5-5"},
}};
/// The identifier of `alias`; none for a word that is not an alias.
std::optional<std::string_view> modele_api(std::string_view alias);

/// The credential store's service name, and the user names of the two keys.
inline constexpr std::string_view COFFRE_SERVICE = "Tavelune";
inline constexpr std::string_view COFFRE_API = "anthropic";
inline constexpr std::string_view COFFRE_COMPATIBLE = "compatible";

/// The creation flag of every Claude Code child that must not open a console window.
inline constexpr std::uint32_t SANS_FENETRE = plateforme::SANS_FENETRE;

/// The failure of an Anthropic request or session made without a stored key.
inline constexpr const char* SANS_CLE_API = "Aucune clé API : ouvre Réglages > Connexion à Claude.";

enum class Moteur { claude_code, api, compatible, aucun };
std::string_view cle_du_moteur(Moteur moteur);

/// What a compatible request is sent with, taken whole at the moment of the request: a
/// connection test passes its own, live requests the saved settings and the stored key.
struct Destination {
  std::string url;     ///< the service's API base address
  std::string modele;  ///< the model identifier
  std::optional<std::string> cle;
};

/// The saved compatible-service settings, read afresh at each call: the caller's mapping is
/// shared, so a change made to it in place counts from the next request.
struct ParametresCompatibles {
  std::string url;
  std::string modele;
};
using LectureCompatibles = std::function<ParametresCompatibles()>;

/// `moteur` not an engine key selects Claude Code.
void configurer(std::string_view moteur, std::filesystem::path dossier_cache,
                LectureCompatibles compatibles);
Moteur moteur_actif();
std::filesystem::path dossier_cache();
ParametresCompatibles compatibles();
/// Whether the active engine can be used now. The presence of the Anthropic key is asked of
/// the credential store when the engine is configured, and follows the keys stored here.
bool moteur_configure();
bool recherche_disponible();
/// The AI's name in status lines: "Claude" for the engines that are Claude, else "L'IA".
/// Read afresh at each call, so that a change of engine shows at the next line.
std::string nom_ia();

/// The Claude Code executable: on the search path's absolute entries, else the platform's
/// usual places; none when absent.
std::optional<std::filesystem::path> chemin_claude();

/// Why a key cannot be kept: the credential store is absent or refused it.
inline constexpr const char* COFFRE_INDISPONIBLE =
    "Le coffre des clés du système est indisponible : la clé ne peut pas y être gardée. "
    "Rien n'a été changé.";
/// Whether a key given now could be stored: the package has found a store that keeps keys.
/// Asks the package, not the store, so that nothing waits or prompts.
bool coffre_utilisable();
/// Whether keeping `cle` for `url` means writing it: a key, and not the one stored for that
/// address already.
bool cle_nouvelle(std::string_view cle, std::string_view url);
/// Whether `cle` would have to be written for `url` with no store to keep it: said before any
/// request, since a key that the service accepts and that cannot be kept leaves it unusable.
bool cle_sans_coffre(std::string_view cle, std::string_view url);

/// The stored keys; none when absent or when no credential store answers.
std::optional<std::string> cle_api();
std::optional<std::string> cle_compatible();
/// Stores a non-empty key, deletes the entry for an empty one. The store's error reaches the
/// caller; nothing is ever written elsewhere. The compatible key is stored with the address it
/// was given for, and only ever goes there.
void enregistrer_cle_api(std::string_view cle);
void enregistrer_cle_compatible(std::string_view cle, std::string_view adresse);

/// The key that may go to `url`: the stored compatible key only when the scheme, the host
/// (without case) and the port equal those of the address it was stored for; else none.
std::optional<std::string> cle_pour(std::string_view url);

}  // namespace moteurs
