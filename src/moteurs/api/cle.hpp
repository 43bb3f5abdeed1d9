#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace moteurs {

/// Tests an Anthropic key with one small request: (true, "Clé valide") when it works, else false
/// and the French reason. Stores nothing and reports no usage. A call ended from another thread
/// throws ErreurMoteur(ARRETE); a failure that is not the package's reaches the caller.
std::pair<bool, std::string> tester_cle_api(std::string_view cle);

}  // namespace moteurs
