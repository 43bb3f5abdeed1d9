/*
 * Streams one answer of the Messages API as pieces, on the thread that calls `suivant`. Each call
 * runs the package's events forward to the next tool or text piece and leaves the response open
 * for the call after. A response that ends in a pause joins the messages and a new request
 * follows; another ending gives the final text. `interrompre` may come from another thread, and
 * `verrou_` guards the flags the two share. Failures while reading go through `traduire`, and
 * after one the stream counts as finished.
 */
#include "moteurs/api/flux_api.hpp"

#include <mutex>
#include <utility>

#include "moteurs/api/cle_masquee.hpp"
#include "moteurs/usage.hpp"

namespace moteurs {
namespace {

namespace an = hote::anthropic;

constexpr int JETONS_MAX = 8000;
constexpr std::string_view PAUSE = "pause_turn";
constexpr const char* CLE_REFUSEE = "Clé API refusée : ouvre Réglages > Connexion à Claude.";
constexpr const char* SANS_CONNEXION = "Pas de connexion à Anthropic : vérifie internet.";

Compteurs compteurs(const an::Usage& usage) {
  return {usage.entree, usage.sortie, usage.cache_ecrit, usage.cache_lu, usage.recherches};
}

class FluxApi final : public Flux {
 public:
  FluxApi(std::shared_ptr<ClientApi> client, RequeteApi requete)
      : client_(std::move(client)), requete_(std::move(requete)) {
    // From here on the history lives in `messages_`, which grows with each paused response.
    for (auto& message : requete_.messages)
      messages_.push_back({std::move(message.role), std::move(message.contenu), nullptr});
    requete_.messages.clear();
  }

  std::optional<Morceau> suivant() override {
    {
      std::lock_guard garde(verrou_);
      if (fini_) return std::nullopt;
      // Interrupted before the first piece: no request is made, and later calls throw again
      // because `fini_` stays false.
      if (arrete_) throw ErreurMoteur(ARRETE);
      if (!commence_) {
        // Done under the lock together with `commence_`, so `interrompre` either comes earlier and
        // causes the throw above, or calls `couper` after `reprendre` has returned.
        client_->client.reprendre();
        commence_ = true;
      }
    }
    try {
      return lire();
    } catch (...) {
      flux_.reset();
      std::lock_guard garde(verrou_);
      // Makes the next call return no value instead of opening a new request, and keeps a late
      // `interrompre` from cutting a client that may be serving another request.
      fini_ = true;
      throw;
    }
  }

  // Empty until the answer is complete; after a failure it stays empty even if text was already
  // passed on.
  std::optional<std::string> valeur_finale() const override { return final_; }

  void interrompre() override {
    bool en_cours = false;
    {
      std::lock_guard garde(verrou_);
      arrete_ = true;
      en_cours = commence_ && !fini_;
    }
    // Outside the lock: cutting takes the GIL, which a caller of ours may hold.
    if (en_cours) client_->client.couper();
  }

 private:
  std::optional<Morceau> lire() {
    for (;;) {
      std::optional<an::MessageFinal> final;
      try {
        // Null on the first call and after a paused response; otherwise the call goes on in the
        // response already open.
        if (!flux_) flux_ = client_->client.ouvrir_flux(parametres());
        while (auto evenement = flux_->suivant()) {
          if (evenement->type == "content_block_start" && evenement->type_bloc == "server_tool_use")
            return Morceau{Morceau::Genre::outil, {}};
          if (evenement->type == "content_block_delta" && evenement->type_delta == "text_delta") {
            // Appended before the move below empties the fragment. The text runs on across pauses.
            texte_ += evenement->texte;
            return Morceau{Morceau::Genre::texte, std::move(evenement->texte)};
          }
        }
        final = flux_->message_final();
        flux_.reset();
        usage_ += compteurs(final->usage);
      } catch (...) {
        // Does not return, so `final` holds a value below.
        traduire(std::current_exception());
      }
      if (final->raison_arret != PAUSE) {
        {
          std::lock_guard garde(verrou_);
          // An interruption that arrives as the response ends still wins: no usage is reported and
          // no final value is set.
          if (arrete_) throw ErreurMoteur(ARRETE);
        }
        signaler(requete_.fonction, requete_.modele, usage_);
        std::lock_guard garde(verrou_);
        fini_ = true;
        final_ = texte_;
        return std::nullopt;
      }
      messages_.push_back({"assistant", std::move(final->contenu), nullptr});
    }
  }

  an::Requete parametres() const {
    an::Requete requete;
    requete.modele = identifiant_api(requete_.modele);
    requete.max_tokens = JETONS_MAX;
    // The mark goes on a copy, so `messages_` never gathers old marks as paused responses are
    // added.
    requete.messages = avec_cache(messages_);
    requete.systeme = socle::Json::array({{{"type", "text"},
                                           {"text", requete_.consignes},
                                           {"cache_control", {{"type", "ephemeral"}}}}});
    if (requete_.web) requete.outils = socle::Json::array({outil_recherche(requete_.modele)});
    requete.output_config = {{"effort", requete_.effort}};
    return requete;
  }

  // The package's failures as the user reads them; a call ended from outside is ARRETE's.
  [[noreturn]] void traduire(std::exception_ptr erreur) {
    {
      std::lock_guard garde(verrou_);
      if (arrete_) throw ErreurMoteur(ARRETE);
    }
    try {
      // An exception that is neither of the two types below leaves this method unchanged.
      std::rethrow_exception(erreur);
    } catch (const hote::ErreurCoupure&) {
      throw ErreurMoteur(ARRETE);
    } catch (const hote::ErreurPython& e) {
      switch (an::genre_echec(e)) {
        case an::Echec::authentification:
          throw ErreurMoteur(CLE_REFUSEE);
        case an::Echec::connexion:
          throw ErreurMoteur(SANS_CONNEXION);
        case an::Echec::permission:
        case an::Echec::api:
          throw ErreurMoteur("Anthropic : " + masquer_cle(e.what(), client_->cle));
        case an::Echec::autre:
          throw;
      }
      throw;
    }
  }

  std::shared_ptr<ClientApi> client_;
  RequeteApi requete_;
  std::vector<an::Message> messages_;
  std::unique_ptr<an::FluxMessages> flux_;
  std::string texte_;
  Compteurs usage_;
  std::optional<std::string> final_;

  std::mutex verrou_;  ///< what `interrompre` shares with the reading thread
  bool commence_ = false;
  bool arrete_ = false;
  bool fini_ = false;
};

}  // namespace

std::unique_ptr<Flux> flux_api(std::shared_ptr<ClientApi> client, RequeteApi requete) {
  return std::make_unique<FluxApi>(std::move(client), std::move(requete));
}

}  // namespace moteurs
