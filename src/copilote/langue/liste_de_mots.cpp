/*
 * Keeps the words sorted and once each, as views into the caller's text, so that contient can
 * search by halves.
 */
#include "copilote/langue/liste_de_mots.hpp"

#include <algorithm>

#include "socle/texte.hpp"

namespace copilote {

ListeDeMots::ListeDeMots(std::string_view liste) : mots_(socle::mots(liste)) {
  std::sort(mots_.begin(), mots_.end());
  mots_.erase(std::unique(mots_.begin(), mots_.end()), mots_.end());
}

bool ListeDeMots::contient(std::string_view mot) const {
  return std::binary_search(mots_.begin(), mots_.end(), mot);
}

}  // namespace copilote
