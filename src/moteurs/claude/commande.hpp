#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace moteurs::claude {

/// The failure of a request or a session when the tool is nowhere to be found.
inline constexpr const char* PAS_INSTALLE =
    "Claude Code n'est pas installé : ouvre Réglages > Connexion à Claude.";

/// The tool's command line, one word per argument: the executable, its fixed options (the
/// model alias unchanged, event lines with partial messages, web search as the only tool when
/// `web`, the instructions through a new instruction file), then the effort when not empty
/// and the session's input form. Throws ErreurMoteur(PAS_INSTALLE) without writing anything
/// when the tool is not found.
std::vector<std::string> commande_claude(std::string_view modele, std::string_view consignes,
                                         bool web, std::string_view effort, bool session);

}  // namespace moteurs::claude
