#include "plateforme/route_windows.hpp"

namespace plateforme::route_windows {

// The Windows heap gives the pages of a large block back to the system as soon as it is freed,
// whichever thread frees it: a recognition's buffers are not kept.
void rendre_memoire() {}

}  // namespace plateforme::route_windows
