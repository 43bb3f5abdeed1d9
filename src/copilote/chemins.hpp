#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace copilote {

/// Where the application finds its resources and keeps its data. Fixed once, when the module
/// loads, then only read.
struct Chemins {
  std::filesystem::path ici;         ///< the folder of the modules
  bool emballe = false;              ///< a packaged application
  std::filesystem::path ressources;  ///< pages, icon, packs/, modeles/ (read only)
  std::filesystem::path donnees;     ///< the user's data folder; exists once loaded
  std::filesystem::path prefs;       ///< reglages.json
  std::filesystem::path cache;
  std::filesystem::path cache_fiches;  ///< cache/fiches.json
  std::filesystem::path appels;        ///< the exchange journals
  std::filesystem::path consommation;  ///< consommation.jsonl
  std::filesystem::path erreurs;       ///< erreurs.log: the traces that the user is spared
  std::filesystem::path brave;         ///< where the Brave browser is looked for
};

/// What the host tells about the run, from which the paths follow.
struct Lancement {
  std::filesystem::path ici;
  bool emballe = false;
  std::filesystem::path dossier_emballe;  ///< the packaged application's resources, if packaged
  std::string donnees_demandees;          ///< TAVELUNE_DONNEES, possibly empty
  std::string programmes = R"(C:\Program Files)";  ///< ProgramFiles, when it is set
};

/// Computes the paths; `dossier_plateforme` is asked only in a packaged run without
/// TAVELUNE_DONNEES. Creates the data folder with its parents.
Chemins calculer_chemins(const Lancement& lancement,
                         const std::function<std::filesystem::path()>& dossier_plateforme);

void fixer_chemins(Chemins chemins);
const Chemins& chemins();

inline constexpr const char* VERSION = "0.7.4 bêta";

}  // namespace copilote
