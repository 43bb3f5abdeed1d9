#pragma once

// The registration functions of the face of `plateforme`, one per subject.
#include "hote/face.hpp"
#include "plateforme/bureau.hpp"

namespace plateforme {

/// The flags.
void enregistrer_drapeaux(nb::module_& module);
/// The data folder and the places of the Claude Code executable.
void enregistrer_dossiers(nb::module_& module);

/// The output-sound capture, on the road whose recorder and check are given.
struct RouteCapture {
  std::string (*nom_sortie)();
  hote::Objet (*enregistreur_sortie)(int, std::string_view);
  std::string (*verifier_capture)();
};
void enregistrer_capture(nb::module_& module, const RouteCapture& route);

/// The desktop and shell services, on the road given.
struct RouteBureau {
  void (*ouvrir)(std::string_view);
  bool (*une_seule_instance)();
  void (*identite_appli)();
  int (*largeur_ecran)();
  ZoneDeTravail (*zone_de_travail)();
  void (*arrondir_fenetre)(const hote::Objet&);
  void (*poser_icone)(const hote::Objet&, const std::filesystem::path&);
  std::optional<FenetreSysteme> (*fenetre_principale)(const hote::Objet&);
  bool (*fenetre_minimisee)(const FenetreSysteme&);
};
void enregistrer_bureau(nb::module_& module, const RouteBureau& route);

/// The private submodule `_windows`: the Windows road, whatever the system.
void enregistrer_route_windows(nb::module_& module);

}  // namespace plateforme
