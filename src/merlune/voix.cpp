#include "merlune/voix.hpp"

namespace merlune {

// The pack and its server come with the training calls; until then this build has no site to
// fetch from, which is what these bodies do.
void charger(const std::filesystem::path&, Statut) {}

bool pret() {
  return false;
}

void arreter() {}

}  // namespace merlune
