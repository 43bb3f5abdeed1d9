// The `compatible` engine's constructors. The service keeps no conversation: a session keeps
// it and sends it whole, behind the instructions, with each message. Every request goes where
// the saved settings say at its start.
#include <utility>

#include "moteurs/compatible/flux_compatible.hpp"
#include "moteurs/fabrique.hpp"

namespace moteurs {
namespace {

class SessionCompatible final : public Session {
 public:
  explicit SessionCompatible(const ParametresSession& parametres)
      : consignes_(parametres.consignes),
        fonction_(parametres.fonction),
        historique_(std::make_shared<Historique>()) {}

  std::unique_ptr<Flux> envoyer(const std::string& message) override {
    return tour(historique_, message,
                [consignes = consignes_, fonction = fonction_](const Historique& historique) {
                  Historique messages{{"system", consignes}};
                  messages.insert(messages.end(), historique.begin(), historique.end());
                  return flux_compatible(destination_enregistree, std::move(messages), fonction);
                });
  }
  bool vivante() const override { return true; }
  void fermer() override {}

 private:
  std::string consignes_;
  std::string fonction_;
  std::shared_ptr<Historique> historique_;
};

}  // namespace

std::unique_ptr<Session> ouvrir_session_compatible(const ParametresSession& parametres) {
  return std::make_unique<SessionCompatible>(parametres);
}

// A compatible service cannot search: `web`, `modele` and `effort` are not used here.
std::unique_ptr<Flux> demander_au_compatible(const Demande& demande) {
  return flux_compatible(destination_enregistree,
                         {{"system", demande.consigne}, {"user", demande.entree}},
                         demande.fonction);
}

}  // namespace moteurs
