#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hote/python.hpp"

/// The desktop and shell services: opening, the single-instance guard, the application's
/// identity, the screen and the window corners. Those that shape the desktop fail soft.
namespace plateforme {

/// The running instance's main window title, and the application's identity.
inline constexpr std::string_view NOM_APPLI = "Tavelune";
/// The name of the guard that a second instance finds taken.
inline constexpr std::string_view NOM_VERROU = "Tavelune-une-seule-fois";
inline constexpr int LARGEUR_PAR_DEFAUT = 1440;
inline constexpr int BAS_PAR_DEFAUT = 860;

/// The screen less the taskbar and docked bars, as edges in screen pixels.
struct ZoneDeTravail {
  int gauche = 0;
  int haut = 0;
  int droite = 0;
  int bas = 0;
};

/// A local path to open that does not exist.
class CibleIntrouvable : public std::runtime_error {
 public:
  explicit CibleIntrouvable(std::string cible)
      : std::runtime_error("Aucun fichier ni dossier à cet emplacement"),
        cible_(std::move(cible)) {}
  const std::string& cible() const { return cible_; }

 private:
  std::string cible_;
};

/// Opens a file, a folder or a link with the desktop's default application for it, and
/// returns without waiting for that application. The shell's refusal is raised.
void ouvrir(std::string_view cible);
/// True when no other instance runs. The guard taken lives exactly as long as the process.
/// When another instance runs, its window is brought to the front where that can be done.
bool une_seule_instance();
/// Sets the identity under which the desktop shows and groups this process's windows.
void identite_appli();
/// The primary screen's width in pixels; LARGEUR_PAR_DEFAUT when it cannot be known.
int largeur_ecran();
/// The primary screen's work area; (0, 0, largeur_ecran(), BAS_PAR_DEFAUT) when it cannot be
/// known.
ZoneDeTravail zone_de_travail();
/// Asks for rounded corners on a window of the window toolkit; never fails.
void arrondir_fenetre(const hote::Objet& fenetre);

/// The main window as the system knows it: its handle, found by its title, on Windows; the
/// toolkit's own native window elsewhere.
struct FenetreSysteme {
  std::int64_t poignee = 0;
  hote::Objet natif;
};
/// Gives a window of the window toolkit the icon in `icone`, on the window's own thread;
/// returns once it has it. Whatever fails is raised.
void poser_icone(const hote::Objet& fenetre, const std::filesystem::path& icone);
/// The main window (`fenetre`, the toolkit's); none while the system does not show it yet.
std::optional<FenetreSysteme> fenetre_principale(const hote::Objet& fenetre);
/// Whether the window is minimised, as the system tells it.
bool fenetre_minimisee(const FenetreSysteme& fenetre);

}  // namespace plateforme
