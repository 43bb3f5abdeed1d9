/*
 * Derives from the launch values where the resources and the user's files lie, and holds the one
 * set of paths that the process reads. `calculer_chemins` creates the data folder but stores
 * nothing: its result must be passed to `fixer_chemins`, and until then `chemins` gives empty
 * paths. Readers get a reference without any lock, so the paths must be fixed before other threads
 * read them.
 */
#include "copilote/chemins.hpp"

#include <system_error>

#include "socle/fichiers.hpp"

namespace copilote {
namespace {

Chemins& courants() {
  static Chemins valeurs;
  return valeurs;
}

}  // namespace

Chemins calculer_chemins(const Lancement& lancement,
                         const std::function<std::filesystem::path()>& dossier_plateforme) {
  Chemins c;
  c.ici = lancement.ici;
  c.emballe = lancement.emballe;
  // Installed, the resources sit in their own folder beside the modules.
  c.ressources =
      lancement.emballe ? lancement.dossier_emballe : lancement.ici / "tavelune-ressources";
  // A requested folder wins even in a packaged run.
  if (!lancement.donnees_demandees.empty())
    c.donnees = socle::chemin(lancement.donnees_demandees);
  else if (lancement.emballe)
    c.donnees = dossier_plateforme();
  else
    c.donnees = lancement.ici;
  std::error_code erreur;
  // A folder that already exists is not an error here, so a second launch passes.
  std::filesystem::create_directories(c.donnees, erreur);
  if (erreur)
    throw socle::ErreurFichier(socle::echec_de_fichier("Le dossier de données", c.donnees,
                                                       socle::Operation::creer, erreur));
  c.prefs = c.donnees / "reglages.json";
  c.cache = c.donnees / "cache";
  c.cache_fiches = c.cache / "fiches.json";
  c.appels = c.donnees / "appels";
  c.consommation = c.donnees / "consommation.jsonl";
  c.erreurs = c.donnees / "erreurs.log";
  c.brave = socle::chemin(lancement.programmes) / "BraveSoftware" / "Brave-Browser" /
            "Application" / "brave.exe";
  return c;
}

void fixer_chemins(Chemins valeurs) {
  courants() = std::move(valeurs);
}

const Chemins& chemins() {
  return courants();
}

}  // namespace copilote
