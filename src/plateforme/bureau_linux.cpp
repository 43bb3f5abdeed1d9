#include <fmt/format.h>

#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "hote/ecran.hpp"
#include "hote/environnement.hpp"
#include "hote/glib.hpp"
#include "hote/gtk.hpp"
#include "hote/processus.hpp"
#include "hote/verrou_fichier.hpp"
#include "plateforme/route_linux.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace plateforme::route_linux {

namespace {

// Held until the process ends, however it ends: the system then drops the lock. Leaked on
// purpose, and never replaced: closing any descriptor of the file would release the lock.
hote::VerrouFichier* verrou = nullptr;
std::mutex verrou_garde;

std::filesystem::path fichier_du_verrou() {
  const std::string nom(NOM_VERROU);
  // A relative value is no runtime folder: each start would find its own guard.
  if (const auto dossier = hote::environnement::variable("XDG_RUNTIME_DIR");
      dossier && socle::chemin(*dossier).is_absolute())
    return socle::chemin(*dossier) / (nom + ".verrou");
  // The temporary folder is shared by every user: the name says whose guard it is.
  return hote::environnement::dossier_temporaire() /
         fmt::format("{}-{}.verrou", nom, hote::environnement::identifiant_utilisateur());
}

void montrer_l_autre_instance() {
  try {
    if (const auto wmctrl = hote::processus::trouver_programme("wmctrl"))
      hote::processus::lancer_detache(
          {socle::texte_du_chemin(*wmctrl), "-F", "-a", std::string(NOM_APPLI)});
  } catch (const std::exception&) {
  }
}

bool est_un_lien(std::string_view cible) {
  const std::string debut = socle::minuscules(socle::debut(cible, 8));
  for (std::string_view schema : {"http:", "https:", "mailto:"})
    if (socle::commence_par(debut, schema)) return true;
  return false;
}

std::optional<hote::ecran::Moniteur> moniteur() {
  try {
    return hote::ecran::moniteur_principal();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void ouvrir(std::string_view cible) {
  std::string argument(cible);
  if (!est_un_lien(cible)) {
    std::error_code ignore;
    if (std::filesystem::status(socle::chemin(cible), ignore).type() ==
        std::filesystem::file_type::not_found)
      throw CibleIntrouvable(argument);
    // The opener would read a name beginning with a dash as one of its options.
    if (socle::commence_par(argument, "-")) argument = "./" + argument;
  }
  hote::processus::lancer_detache({"xdg-open", argument});
}

bool une_seule_instance() {
  const std::lock_guard garde(verrou_garde);
  if (verrou != nullptr) return true;
  std::optional<hote::VerrouFichier> pris;
  try {
    pris = hote::VerrouFichier::prendre(fichier_du_verrou());
  } catch (const std::exception&) {
    // As on Windows, a guard that cannot be made lets this process run as if alone.
    return true;
  }
  if (!pris) {
    montrer_l_autre_instance();
    return false;
  }
  verrou = new hote::VerrouFichier(std::move(*pris));
  return true;
}

void identite_appli() {
  try {
    hote::glib::nommer_programme(NOM_APPLI);
  } catch (const std::exception&) {
  }
}

int largeur_ecran() {
  if (const auto m = moniteur(); m && m->geometrie.largeur > 0) return m->geometrie.largeur;
  return LARGEUR_PAR_DEFAUT;
}

ZoneDeTravail zone_de_travail() {
  if (const auto m = moniteur();
      m && m->zone_de_travail.largeur > 0 && m->zone_de_travail.hauteur > 0) {
    const auto& z = m->zone_de_travail;
    return {z.x, z.y, z.x + z.largeur, z.y + z.hauteur};
  }
  return {0, 0, largeur_ecran(), BAS_PAR_DEFAUT};
}

// Window managers on Linux draw corners their own way.
void arrondir_fenetre(const hote::Objet&) {}

void poser_icone(const hote::Objet& fenetre, const std::filesystem::path& icone) {
  const auto natif = hote::gtk::fenetre_native(fenetre);
  if (!natif) throw std::runtime_error("la fenêtre n'a pas encore de fenêtre GTK");
  hote::gtk::poser_icone(*natif, icone);
}

std::optional<FenetreSysteme> fenetre_principale(const hote::Objet& fenetre) {
  auto natif = hote::gtk::fenetre_native(fenetre);
  if (!natif) return std::nullopt;
  return FenetreSysteme{0, std::move(*natif)};
}

bool fenetre_minimisee(const FenetreSysteme& fenetre) {
  return hote::gtk::iconifiee(fenetre.natif);
}

}  // namespace plateforme::route_linux
