/*
 * Keeps one process-wide set of publisher's values, copied out and replaced under a single mutex.
 */
#include "socle/editeur.hpp"

#include <mutex>

namespace socle {
namespace {

std::mutex verrou;

// Built at the first call; the reference must be used only while `verrou` is held.
ValeursEditeur& valeurs() {
  static ValeursEditeur courantes = valeurs_editeur_de_construction();
  return courantes;
}

}  // namespace

ValeursEditeur editeur() {
  std::lock_guard garde(verrou);
  return valeurs();
}

void remplacer_editeur(ValeursEditeur nouvelles) {
  std::lock_guard garde(verrou);
  valeurs() = std::move(nouvelles);
}

}  // namespace socle
