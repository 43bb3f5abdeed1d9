/*
 * Finds a mode by exact key in `MODES`; the pointer refers to that table's own entry, so the
 * caller must not free it.
 */
#include "copilote/modes.hpp"

namespace copilote {

const Mode* mode(std::string_view cle) {
  for (const Mode& m : MODES)
    if (m.cle == cle) return &m;
  return nullptr;
}

}  // namespace copilote
