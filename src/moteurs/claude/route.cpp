/*
 * Chooses between the system's road and the Windows one, through a flag read at each call, and
 * converts line ends for the chosen road.
 */
#include "moteurs/claude/route.hpp"

#include <atomic>

namespace moteurs::claude {
namespace {

std::atomic<bool> windows_demande{false};

const Route& route_du_systeme() {
#ifdef _WIN32
  return route_windows();
#else
  return route_linux();
#endif
}

}  // namespace

const Route& route() {
  return windows_demande ? route_windows() : route_du_systeme();
}

void prendre_route_windows(bool windows) {
  windows_demande = windows;
}

std::string lignes_du_systeme(std::string_view texte, const Route& route) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (const char c : texte) {
    // With the Windows road, "a\nb" becomes "a\r\nb"; other characters are copied unchanged.
    if (c == '\n')
      sortie += route.fin_de_ligne;
    else
      sortie += c;
  }
  return sortie;
}

}  // namespace moteurs::claude
