#include "moteurs/api/cle.hpp"

#include <atomic>
#include <optional>

#include "moteurs/api/requete.hpp"
#include "moteurs/flux.hpp"
#include "moteurs/saisie.hpp"

namespace moteurs {
namespace {

namespace an = hote::anthropic;

constexpr int JETONS_MAX = 64;
constexpr std::string_view QUESTION = "Réponds seulement : OK";

// Puts the test among the requests in progress, so that the exit hook can end it too.
class TestEnCours final : public Flux {
 public:
  explicit TestEnCours(ClientApi& client) : client_(client) {}
  std::optional<Morceau> suivant() override { return std::nullopt; }
  void interrompre() override {
    arrete_ = true;
    client_.client.couper();
  }
  bool arrete() const { return arrete_; }

 private:
  ClientApi& client_;
  std::atomic<bool> arrete_ = false;
};

}  // namespace

std::pair<bool, std::string> tester_cle_api(std::string_view cle) {
  if (auto defaut = defaut_de_cle(cle)) return {false, *defaut};
  an::charger();
  auto client = client_api(std::string(cle));
  an::Requete requete;
  requete.modele = identifiant_api("haiku");
  requete.max_tokens = JETONS_MAX;
  requete.messages.push_back({"user", std::string(QUESTION), nullptr});
  requete.output_config = {{"effort", "low"}};
  TestEnCours test(*client);
  EnCours en_cours(test);
  try {
    client->client.creer(requete);
    return {true, "Clé valide"};
  } catch (const hote::ErreurCoupure&) {
    throw ErreurMoteur(ARRETE);
  } catch (const hote::ErreurPython& e) {
    if (test.arrete()) throw ErreurMoteur(ARRETE);
    switch (an::genre_echec(e)) {
      case an::Echec::authentification:
        return {false, "Clé refusée par Anthropic : vérifie-la"};
      case an::Echec::permission:
        return {false, "Clé sans accès à ce modèle : vérifie ton compte Anthropic"};
      case an::Echec::connexion:
        return {false, "Pas de connexion à Anthropic : vérifie internet"};
      case an::Echec::api:
        // The service's own text is not quoted: it is English, and may echo the key.
        if (const int statut = an::statut_echec(e); statut == 429)
          return {false,
                  "Anthropic refuse pour l'instant (limite ou crédit épuisé) : vérifie ton "
                  "compte Anthropic"};
        else if (statut != 0)
          return {false, "Anthropic a répondu par une erreur (" + std::to_string(statut) +
                             ") : réessaie dans un instant"};
        return {false, "Anthropic n'a pas répondu comme prévu : réessaie dans un instant"};
      case an::Echec::autre:
        break;
    }
    throw;
  }
}

}  // namespace moteurs
