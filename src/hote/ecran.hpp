#pragma once

#include <optional>

/// The screens of the desktop, as GTK's GDK reports them (through `gi`).
namespace hote::ecran {

struct Rectangle {
  int x = 0;
  int y = 0;
  int largeur = 0;
  int hauteur = 0;
};

struct Moniteur {
  Rectangle geometrie;
  /// The monitor less the panels and docks that the desktop reserves.
  Rectangle zone_de_travail;
};

/// The primary monitor of the default display, or its first monitor when none is marked
/// primary; none when there is no display. Throws ErreurPython when GDK cannot be loaded.
std::optional<Moniteur> moniteur_principal();

}  // namespace hote::ecran
