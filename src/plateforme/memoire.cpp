/*
 * Forwards the release of free memory to the system's own implementation.
 */
#include "plateforme/memoire.hpp"

#include "plateforme/route.hpp"

namespace plateforme {

void rendre_memoire() {
  route::rendre_memoire();
}

}  // namespace plateforme
