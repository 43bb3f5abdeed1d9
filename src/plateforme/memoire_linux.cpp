#include "hote/libc.hpp"
#include "hote/trace.hpp"
#include "plateforme/route_linux.hpp"

namespace plateforme::route_linux {

// The GNU allocator keeps the pages of freed blocks in the arena of the thread that freed them,
// and raises the size from which it maps a block apart as it sees big ones come and go: the
// recogniser's buffers of one utterance then stay resident in one arena after another.
void rendre_memoire() {
  try {
    hote::libc::rendre_pages_libres();
  } catch (...) {
    hote::trace::imprimer(std::current_exception());
  }
}

}  // namespace plateforme::route_linux
