#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "moteurs/usage.hpp"

namespace moteurs::claude {

/// The error of a result event with nothing to say.
inline constexpr const char* ERREUR_SANS_TEXTE = "erreur de Claude Code";

/// What one event line of the tool means for its turn. Every other member and every other
/// kind of event means nothing here.
struct Evenement {
  bool outil = false;                 ///< the model starts a tool use (a web search)
  std::optional<std::string> texte;   ///< the next piece of the answer, as written
  bool resultat = false;              ///< the turn's result event: the turn ends here
  std::optional<std::string> erreur;  ///< a result that is an error: its message
  std::optional<double> total_usd;    ///< the run's cost so far, when reported
  Compteurs compteurs;                ///< the result's usage section
};

/// Reads one event line (a JSON object). A line that is not one, a stream event without its
/// `event`, or a text delta without its text throws socle::ErreurJson.
Evenement lire_evenement(std::string_view ligne);

}  // namespace moteurs::claude
