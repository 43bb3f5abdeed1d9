#include <array>
#include <string>
#include <vector>

#include "hote/processus.hpp"
#include "moteurs/claude/route.hpp"
#include "plateforme/bureau.hpp"
#include "socle/fichiers.hpp"

namespace moteurs::claude {
namespace {

/// Where the vendor explains how to install the tool on this system.
constexpr std::string_view PAGE_INSTALLATION =
    "https://docs.anthropic.com/en/docs/claude-code/setup";

/// The desktop's terminal emulators, in the order they are looked for, and the words after
/// which each takes the command to run with its arguments.
struct Terminal {
  std::string_view programme;
  std::string_view avant_la_commande;
};
constexpr std::array<Terminal, 9> TERMINAUX = {{
    {"x-terminal-emulator", "-e"},
    {"gnome-terminal", "--"},
    {"konsole", "-e"},
    {"xfce4-terminal", "-x"},
    {"mate-terminal", "-x"},
    {"lxterminal", "-e"},
    {"alacritty", "-e"},
    {"kitty", ""},
    {"xterm", "-e"},
}};

void installer() {
  plateforme::ouvrir(PAGE_INSTALLATION);
}

bool connecter(const std::filesystem::path& claude) {
  for (const Terminal& terminal : TERMINAUX) {
    const auto programme = hote::processus::trouver_programme(terminal.programme);
    if (!programme) continue;
    std::vector<std::string> commande{socle::texte_du_chemin(*programme)};
    if (!terminal.avant_la_commande.empty()) commande.emplace_back(terminal.avant_la_commande);
    commande.insert(commande.end(), {socle::texte_du_chemin(claude), "auth", "login"});
    hote::processus::lancer_detache(commande);
    return true;
  }
  return false;
}

}  // namespace

const Route& route_linux() {
  // The creation flags are Windows's: no child here opens a console of its own.
  static const Route route{std::nullopt, "\n", &installer, &connecter};
  return route;
}

}  // namespace moteurs::claude
