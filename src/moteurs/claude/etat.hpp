#pragma once

#include <optional>

#include "socle/json.hpp"

/// Whether the tool is installed and logged in, and the user's ways to make it so.
namespace moteurs::claude {

struct EtatClaudeCode {
  bool installe = false;
  bool connecte = false;
  /// Present once the tool's status was read: its subscription type, else its authentication
  /// method, as the tool wrote it; null when it gave neither.
  std::optional<socle::Json> abonnement;
};

/// Asks the tool (`auth status --json`, hidden), waiting at most 30 s. Any failure of the
/// tool reads as not logged in; only the search for the tool may fail.
EtatClaudeCode etat_claude_code();
/// Starts the vendor's installation where the user can follow it; returns at once.
void installer_claude_code();
/// Starts the tool's login where the user can answer it, and returns at once; false when the
/// tool is not found or nothing here can show its dialogue.
bool connecter_claude_code();

}  // namespace moteurs::claude
