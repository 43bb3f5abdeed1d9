#pragma once

#include <string>

#include "hote/python.hpp"

namespace hote {

/// The main window of the window toolkit. Every call takes the GIL for its length and
/// swallows nothing: callers that must never fail catch.
class Fenetre {
 public:
  explicit Fenetre(Objet fenetre);
  /// Runs `script` in the page, ignoring its result.
  void evaluer_js(const std::string& script) const;
  /// Waits at most `secondes` for the page's `loaded` event; whether it has come.
  bool attendre_chargement(double secondes) const;
  /// The window's size in pixels, as the toolkit reports it.
  int largeur() const;
  int hauteur() const;
  void redimensionner(int largeur, int hauteur) const;
  /// The toolkit's own window object.
  const Objet& objet() const { return fenetre_; }

 private:
  Objet fenetre_;
};

}  // namespace hote
