#pragma once

// The road that the module's functions take is the one of the system it was built for. The
// Windows road is built everywhere, so that it is compiled and tested on every system.
#include "plateforme/route_windows.hpp"

#ifdef _WIN32
namespace plateforme {
namespace route = route_windows;
}
#else
#include "plateforme/route_linux.hpp"
namespace plateforme {
namespace route = route_linux;
}
#endif
