#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "hote/python.hpp"

/// The window toolkit `webview`: its windows, the functions their page may call, its loop.
namespace hote::webview {

struct Parametres {
  std::string titre;
  std::filesystem::path page;  ///< a local file, served by the toolkit's page server
  int largeur = 0;
  int hauteur = 0;
  int x = 0;
  int y = 0;
  int largeur_min = 0;
  int hauteur_min = 0;
  bool au_premier_plan = false;
  std::string fond;  ///< the background colour, "#rrggbb"
};

/// A window of the toolkit, shown once the loop runs. Its page reaches no object of ours: it
/// calls only the functions given to `exposer`, and a call of any other name fails with an
/// error, without anything run.
Objet creer_fenetre(const Parametres& parametres);
/// Lets the page of `fenetre` call `fonction` as `pywebview.api.<its name>(…)`.
void exposer(const Objet& fenetre, const Objet& fonction);
/// Runs the toolkit's loop on the calling thread, the process's main thread, with its page
/// server; `routine` runs on a thread of the toolkit once the loop runs. Returns when the loop
/// ends, its last window closed.
void demarrer(std::function<void()> routine);

}  // namespace hote::webview
