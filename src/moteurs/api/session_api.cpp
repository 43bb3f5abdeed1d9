// The `api` engine's constructors: a session keeps one client and its history; a one-shot
// request makes its own client.
#include <chrono>
#include <optional>
#include <utility>

#include "moteurs/api/flux_api.hpp"
#include "moteurs/fabrique.hpp"

namespace moteurs {
namespace {

// A live answer that brings nothing for this long has stalled: the user is told rather than
// left waiting. One-shot requests keep the package's longer waits, since a long debrief may
// take a while to start.
constexpr auto SILENCE_MAX = std::chrono::seconds(20);

class SessionApi final : public Session {
 public:
  SessionApi(std::shared_ptr<ClientApi> client, ParametresSession parametres)
      : client_(std::move(client)),
        parametres_(std::move(parametres)),
        historique_(std::make_shared<Historique>()) {}

  std::unique_ptr<Flux> envoyer(const std::string& message) override {
    return tour(historique_, message, [client = client_, p = parametres_](const Historique& h) {
      return flux_api(client, {p.modele, p.consignes, h, p.effort, true, p.fonction});
    });
  }
  bool vivante() const override { return true; }
  void fermer() override {}

 private:
  std::shared_ptr<ClientApi> client_;
  ParametresSession parametres_;
  std::shared_ptr<Historique> historique_;
};

std::shared_ptr<ClientApi> client_avec_la_cle_enregistree(
    std::optional<std::chrono::seconds> silence_max = {}) {
  hote::anthropic::charger();
  return client_api(cle_api_requise(), silence_max);
}

}  // namespace

std::unique_ptr<Session> ouvrir_session_api(const ParametresSession& parametres) {
  return std::make_unique<SessionApi>(client_avec_la_cle_enregistree(SILENCE_MAX), parametres);
}

std::unique_ptr<Flux> demander_a_l_api(const Demande& demande) {
  return flux_api(client_avec_la_cle_enregistree(), {demande.modele,
                                                     demande.consigne,
                                                     {{"user", demande.entree}},
                                                     demande.effort,
                                                     demande.web,
                                                     demande.fonction});
}

}  // namespace moteurs
