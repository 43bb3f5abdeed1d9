// The Claude Code session: one run of the tool holds the whole conversation.
#include <memory>

#include "moteurs/claude/commande.hpp"
#include "moteurs/claude/flux_claude.hpp"
#include "moteurs/claude/route.hpp"
#include "moteurs/config.hpp"
#include "moteurs/fabrique.hpp"
#include "socle/json.hpp"

namespace moteurs {
namespace {

class SessionClaude final : public Session {
 public:
  explicit SessionClaude(const ParametresSession& parametres)
      : modele_(parametres.modele),
        fonction_(parametres.fonction),
        processus_(std::make_shared<claude::Processus>(
            claude::commande_claude(parametres.modele, parametres.consignes, true,
                                    parametres.effort, true),
            dossier_cache())) {}

  std::unique_ptr<Flux> envoyer(const std::string& message) override {
    // One line whatever the message holds: line feeds and every character beyond ASCII are
    // escaped, as the interpreter's json writes them.
    const socle::Json ligne = {{"type", "user"},
                               {"message", {{"role", "user"}, {"content", message}}}};
    claude::FluxClaude::Tour tour{
        processus_, socle::ecrire_json(ligne) + std::string(claude::route().fin_de_ligne),
        false,      fonction_,
        modele_,    cout_,
    };
    return std::make_unique<claude::FluxClaude>(std::move(tour));
  }

  bool vivante() const override { return processus_->vivant(); }

  void fermer() override { processus_->arreter(); }

 private:
  std::string modele_;
  std::string fonction_;
  std::shared_ptr<claude::CoutSession> cout_ = std::make_shared<claude::CoutSession>();
  std::shared_ptr<claude::Processus> processus_;
};

}  // namespace

std::unique_ptr<Session> ouvrir_session_claude_code(const ParametresSession& parametres) {
  return std::make_unique<SessionClaude>(parametres);
}

}  // namespace moteurs
