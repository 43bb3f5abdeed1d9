/*
 * Reads Windows's version; a standard exception becomes an empty text instead.
 */
#include "beta/systeme.hpp"
#include "hote/systeme.hpp"

namespace beta {

std::string version_du_systeme() {
  try {
    return hote::version_windows();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace beta
