/*
 * Runs every intent pattern over a text and returns the keys of those that match, in table order.
 */
#include "copilote/fiches/fiches.hpp"
#include "copilote/fiches/motifs.hpp"

namespace copilote {

std::vector<std::string> intentions_de(std::string_view texte) {
  std::vector<std::string> trouvees;
  for (const Intention& intention : intentions())
    if (intention.motif.trouve(texte)) trouvees.emplace_back(intention.cle);
  return trouvees;
}

}  // namespace copilote
