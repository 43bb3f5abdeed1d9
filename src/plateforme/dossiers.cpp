#include "plateforme/dossiers.hpp"

#include "hote/environnement.hpp"
#include "plateforme/route.hpp"
#include "socle/fichiers.hpp"

namespace plateforme {

std::filesystem::path dossier_donnees() {
  const auto appdata = hote::environnement::variable("APPDATA");
  // An empty APPDATA would put the data in whatever folder the program was started from.
  const std::filesystem::path parent = appdata && !appdata->empty()
                                           ? socle::chemin(*appdata)
                                           : hote::environnement::dossier_personnel();
  return parent / "Tavelune";
}

const std::vector<std::filesystem::path>& emplacements_claude() {
  static const std::vector<std::filesystem::path> emplacements = {
      hote::environnement::dossier_personnel() / ".local" / "bin" /
      std::filesystem::path(route::EXECUTABLE_CLAUDE)};
  return emplacements;
}

}  // namespace plateforme
