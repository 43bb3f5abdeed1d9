/*
 * Keeps, per word, the ascending numbers of the records that hold it, numbering records by order
 * of `ajouter` calls.
 */
#include "copilote/rapprocheur/mots_inverses.hpp"

namespace copilote {

void MotsInverses::ajouter(const Traits& mots) {
  const auto i = static_cast<std::uint32_t>(nombre_++);
  for (const auto& mot : mots) porteurs_[mot].push_back(i);
}

const std::vector<std::uint32_t>& MotsInverses::porteurs(const std::string& mot) const {
  // Static, so the reference returned for an unknown word stays valid.
  static const std::vector<std::uint32_t> aucun;
  auto trouve = porteurs_.find(mot);
  return trouve == porteurs_.end() ? aucun : trouve->second;
}

}  // namespace copilote
