/*
 * Declares the Linux capture and desktop functions with the signatures that the `RouteCapture` and
 * `RouteBureau` tables hold, so that they can be passed there as plain pointers.
 */
#pragma once

#include <string>
#include <string_view>

#include "hote/python.hpp"
#include "plateforme/bureau.hpp"

/// The Linux road: PulseAudio monitors, a file lock, the desktop's opener and GDK.
namespace plateforme::route_linux {

inline constexpr std::string_view API_MICRO = "ALSA";
inline constexpr std::string_view EXECUTABLE_CLAUDE = "claude";

std::string nom_sortie();
hote::Objet enregistreur_sortie(int taux, std::string_view nom);
std::string verifier_capture();

void ouvrir(std::string_view cible);
bool une_seule_instance();
void identite_appli();
int largeur_ecran();
ZoneDeTravail zone_de_travail();
void arrondir_fenetre(const hote::Objet& fenetre);
void poser_icone(const hote::Objet& fenetre, const std::filesystem::path& icone);
// Empty when there is no window to give; test it before calling `fenetre_minimisee`, which needs a
// real one.
std::optional<FenetreSysteme> fenetre_principale(const hote::Objet& fenetre);
bool fenetre_minimisee(const FenetreSysteme& fenetre);

// Lets no exception out: a failure is only printed.
void rendre_memoire();

}  // namespace plateforme::route_linux
