#include "hote/soundcard.hpp"
#include "hote/windows.hpp"
#include "plateforme/capture.hpp"
#include "plateforme/route_windows.hpp"

namespace plateforme::route_windows {

namespace {

// The sound library speaks WASAPI through COM, which each thread that calls it must have
// initialised: the capture and supervising threads are ours, not the library's.
void preparer_com() {
  thread_local bool pret = false;
  if (pret) return;
  hote::windows::initialiser_com();
  pret = true;
}

}  // namespace

std::string nom_sortie() {
  preparer_com();
  return hote::soundcard::sortie_par_defaut().nom;
}

// WASAPI gives each output's loopback under the output's own name.
hote::Objet enregistreur_sortie(int taux, std::string_view nom) {
  preparer_com();
  return hote::soundcard::enregistreur(hote::soundcard::micro(nom), taux, 1);
}

std::string verifier_capture() {
  preparer_com();
  const auto sortie = hote::soundcard::sortie_par_defaut();
  hote::soundcard::micro(sortie.nom);
  return description_capture(sortie.nom, "WASAPI");
}

}  // namespace plateforme::route_windows
