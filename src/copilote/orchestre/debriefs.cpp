/*
 * Tracks running debriefs and repeat requests in two sets under one mutex. A run starts when
 * `prendre` returns true and ends through `finir`; while that returns true the identifier stays
 * taken, and the caller must run again, then call it again.
 */
#include "copilote/orchestre/debriefs.hpp"

namespace copilote {

bool DebriefsEnCours::prendre(const std::string& identifiant) {
  std::lock_guard garde(verrou_);
  return en_cours_.insert(identifiant).second;
}

bool DebriefsEnCours::refaire(const std::string& identifiant) {
  std::lock_guard garde(verrou_);
  if (!en_cours_.contains(identifiant)) return false;
  a_refaire_.insert(identifiant);
  return true;
}

bool DebriefsEnCours::a_refaire(const std::string& identifiant) const {
  std::lock_guard garde(verrou_);
  return a_refaire_.contains(identifiant);
}

bool DebriefsEnCours::finir(const std::string& identifiant) {
  std::lock_guard garde(verrou_);
  // Requests made during one run collapse into one set entry, so they cause one more run.
  if (a_refaire_.erase(identifiant) > 0) return true;
  en_cours_.erase(identifiant);
  return false;
}

bool DebriefsEnCours::contient(const std::string& identifiant) const {
  std::lock_guard garde(verrou_);
  return en_cours_.contains(identifiant);
}

std::vector<std::string> DebriefsEnCours::identifiants() const {
  std::lock_guard garde(verrou_);
  return {en_cours_.begin(), en_cours_.end()};
}

}  // namespace copilote
