/*
 * Finds the tool, runs its status command and reduces the JSON it prints to three facts:
 * installed, logged in, and kind of account. A status that cannot be read still reports the tool
 * as installed. Installation and login are handed to the `route()` in force.
 */
#include "moteurs/claude/etat.hpp"

#include <chrono>
#include <string>

#include "moteurs/claude/processus.hpp"
#include "moteurs/claude/route.hpp"
#include "moteurs/config.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace moteurs::claude {
namespace {

constexpr auto ATTENTE_STATUT = std::chrono::seconds(30);

// Null, false, zero, an empty string and an empty array or object count as false; the string
// "false" counts as true.
bool vrai(const socle::Json& valeur) {
  if (valeur.is_null()) return false;
  if (valeur.is_boolean()) return valeur.get<bool>();
  if (valeur.is_number()) return valeur.get<double>() != 0.0;
  if (valeur.is_string()) return !valeur.get_ref<const std::string&>().empty();
  return !valeur.empty();
}

// The tool's whole output, or none when it is not there within the wait.
std::string statut(const std::filesystem::path& claude) {
  Processus processus({socle::texte_du_chemin(claude), "auth", "status", "--json"}, std::nullopt);
  processus.transmettre({}, true);
  // One deadline serves the transmission and all the lines, so a slow tool cannot renew the wait
  // with each line.
  const socle::Instant limite = socle::Horloge::maintenant() + ATTENTE_STATUT;
  processus.attendre_transmission(limite);
  std::string sortie;
  while (const auto ligne = processus.ligne(limite)) {
    sortie += *ligne;
    sortie += '\n';
  }
  return sortie;
}

}  // namespace

EtatClaudeCode etat_claude_code() {
  const auto claude = chemin_claude();
  if (!claude) return {};
  EtatClaudeCode etat;
  etat.installe = true;
  try {
    const std::string sortie = statut(*claude);
    // Returned here, `abonnement` has no value, which tells an unread status from one that names
    // no account.
    if (!socle::est_utf8_valide(sortie)) return etat;
    const socle::Json document = socle::lire_json(sortie);
    if (!document.is_object()) return etat;
    const auto membre = [&](const char* nom) -> const socle::Json* {
      const auto trouve = document.find(nom);
      return trouve == document.end() ? nullptr : &*trouve;
    };
    const socle::Json* connecte = membre("loggedIn");
    etat.connecte = connecte != nullptr && vrai(*connecte);
    // An empty or null subscription type gives way to the authentication method, which is taken
    // whatever its value. With neither, the field is present and holds JSON null.
    if (const socle::Json* type = membre("subscriptionType"); type && vrai(*type))
      etat.abonnement = *type;
    else if (const socle::Json* methode = membre("authMethod"))
      etat.abonnement = *methode;
    else
      etat.abonnement = nullptr;
  } catch (const std::exception&) {
    // Built anew, so that nothing set before the failure is kept.
    return {true, false, std::nullopt};
  }
  return etat;
}

void installer_claude_code() {
  route().installer();
}

bool connecter_claude_code() {
  const auto claude = chemin_claude();
  if (!claude) return false;
  return route().connecter(*claude);
}

}  // namespace moteurs::claude
