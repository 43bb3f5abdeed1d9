#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
  /// Keeps the window above the others, or no longer.
  void au_premier_plan(bool oui) const;
  /// The system's file-open dialog on this window, waited for: the chosen files, none when it
  /// was cancelled. `dossier` empty starts where the toolkit likes; `types` holds filters
  /// written "Name (*.a;*.b)".
  std::vector<std::filesystem::path> choisir_fichiers(const std::filesystem::path& dossier,
                                                      bool plusieurs,
                                                      const std::vector<std::string>& types) const;
  /// The toolkit's own window object.
  const Objet& objet() const { return fenetre_; }

 private:
  Objet fenetre_;
};

}  // namespace hote
