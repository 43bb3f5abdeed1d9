/*
 * Builds the argument list for one run of the tool, and writes the instruction file that the list
 * names.
 */
#include "moteurs/claude/commande.hpp"

#include "moteurs/claude/consignes.hpp"
#include "moteurs/config.hpp"
#include "moteurs/flux.hpp"
#include "socle/fichiers.hpp"

namespace moteurs::claude {

std::vector<std::string> commande_claude(std::string_view modele, std::string_view consignes,
                                         bool web, std::string_view effort, bool session) {
  // Looked up first, because building the list below already writes a file.
  const auto claude = chemin_claude();
  if (!claude) throw ErreurMoteur(PAS_INSTALLE);
  // The instruction file is written and its deletion armed while this list is built, so the
  // command has to be started soon after. Without web search the empty word stays in the list as
  // the value of `--tools`.
  std::vector<std::string> commande{
      socle::texte_du_chemin(*claude),
      "-p",
      "--model",
      std::string(modele),
      "--output-format",
      "stream-json",
      "--verbose",
      "--include-partial-messages",
      "--tools",
      web ? "WebSearch" : "",
      "--strict-mcp-config",
      "--disable-slash-commands",
      "--setting-sources",
      "project",
      "--no-session-persistence",
      "--system-prompt-file",
      socle::texte_du_chemin(fichier_consignes(consignes)),
  };
  if (web) commande.insert(commande.end(), {"--allowedTools", "WebSearch"});
  if (!effort.empty()) commande.insert(commande.end(), {"--effort", std::string(effort)});
  if (session) commande.insert(commande.end(), {"--input-format", "stream-json"});
  return commande;
}

}  // namespace moteurs::claude
