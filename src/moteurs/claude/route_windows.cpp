#include <string>
#include <vector>

#include "hote/processus.hpp"
#include "moteurs/claude/route.hpp"
#include "moteurs/config.hpp"
#include "socle/fichiers.hpp"

namespace moteurs::claude {
namespace {

/// CREATE_NEW_CONSOLE: a visible console window of the child's own.
constexpr std::uint32_t NOUVELLE_CONSOLE = 0x00000010;
/// The vendor's official install script, run as it is published: checking it would break it.
constexpr std::string_view SCRIPT_INSTALLATION = "https://claude.ai/install.ps1";

void installer() {
  // -NoExit keeps the console open once the script has run, so the user can read its outcome.
  hote::processus::lancer_avec_drapeaux(
      {"powershell", "-NoExit", "-ExecutionPolicy", "Bypass", "-Command",
       "irm " + std::string(SCRIPT_INSTALLATION) + " | iex"},
      NOUVELLE_CONSOLE);
}

bool connecter(const std::filesystem::path& claude) {
  hote::processus::lancer_avec_drapeaux({socle::texte_du_chemin(claude), "auth", "login"},
                                        NOUVELLE_CONSOLE);
  return true;
}

}  // namespace

const Route& route_windows() {
  static const Route route{SANS_FENETRE, "\r\n", &installer, &connecter};
  return route;
}

}  // namespace moteurs::claude
