#pragma once

#include <string>
#include <vector>

namespace hote::processus {

/// Starts `programme` with `commande` for its arguments, as an orphan that the system adopts:
/// its own session, its standard streams on the null device, no descriptor or signal state of
/// ours. Returns the errno of a failed start, 0 once started. POSIX systems only.
int lancer_orphelin(const std::string& programme, const std::vector<std::string>& commande);

}  // namespace hote::processus
