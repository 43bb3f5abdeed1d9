// A one-shot request to Claude Code: one run of the tool, whose input is the request.
#include <memory>

#include "moteurs/claude/commande.hpp"
#include "moteurs/claude/flux_claude.hpp"
#include "moteurs/claude/route.hpp"
#include "moteurs/config.hpp"
#include "moteurs/fabrique.hpp"

namespace moteurs {

std::unique_ptr<Flux> demander_a_claude_code(const Demande& demande) {
  // A one-shot command line never carries an effort.
  auto processus = std::make_shared<claude::Processus>(
      claude::commande_claude(demande.modele, demande.consigne, demande.web, "", false),
      dossier_cache());
  claude::FluxClaude::Tour tour{
      std::move(processus),
      claude::lignes_du_systeme(demande.entree, claude::route()),
      true,
      demande.fonction,
      demande.modele,
      nullptr,
  };
  return std::make_unique<claude::FluxClaude>(std::move(tour));
}

}  // namespace moteurs
