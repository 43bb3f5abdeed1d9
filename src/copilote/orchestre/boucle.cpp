// The event loop: every pair of the queue is handled by its genre, counted, journaled, then
// sent to the page as one call of its `recevoir`.
#include <fmt/format.h>

#include "beta/usage.hpp"
#include "copilote/direct/lignes.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "hote/trace.hpp"
#include "moteurs/config.hpp"
#include "socle/arrondi.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

using socle::Json;

void signaler(std::string_view lieu, const std::exception_ptr& erreur) {
  hote::trace::imprimer(erreur);
  const auto origine = hote::trace::origine(erreur);
  beta::noter_erreur(lieu, origine.type, origine.fonction);
}

/// The loop's handling of the pairs of one exchange: `de` is the exchange the pair belongs to.
class Traitement {
 public:
  Traitement(Divuzeda& d, std::optional<NumeroEchange> de, std::optional<Envoi> envoi)
      : d_(d), de_(de), envoi_(envoi), mode_(d.connaissance().actuel()->cle) {}

  /// The value that the page receives, when the genre's queued pairs reach it.
  Json traiter(Evenement genre, const Json& valeur) {
    switch (genre) {
      case Evenement::client:
        return d_.phrase_client(valeur.get<std::string>());
      case Evenement::moi:
        return d_.phrase_moi(valeur.get<std::string>());
      case Evenement::partiel:
        d_.montrer_direct(valeur.get<std::string>(), false);
        d_.questions_en_direct(valeur.get<std::string>());
        break;
      case Evenement::anticipation:
        d_.montrer_direct(valeur.get<std::string>(), false);
        d_.questions_en_direct(valeur.get<std::string>(), true);
        break;
      case Evenement::direct:
        if (valeur.at("final") == true)
          for (const Json& carte : valeur.at("cartes")) compter_carte(carte.at("genre"));
        break;
      case Evenement::question:
        d_.reponse().commencer(valeur.get<std::string>(), de_.value_or(d_.echange().numero()),
                               socle::Horloge::secondes(),
                               envoi_.value_or(Envoi{socle::Horloge::date()}));
        break;
      case Evenement::latence: {
        const double secondes = valeur.get<double>();
        const bool a_demander = d_.reponse().noter_latence(secondes);
        d_.echange().compter(a_demander ? Compte::demandes : Compte::ia, de_);
        beta::noter("reponse_affichee",
                    {{"source", a_demander ? "a_demander" : "ia"},
                     {"latence_s", socle::arrondi(secondes, 1)},
                     {"moteur", moteurs::cle_du_moteur(moteurs::moteur_actif())},
                     {"mode", mode_}});
        break;
      }
      case Evenement::fiche:
        compter_carte("fiche");
        break;
      case Evenement::secours:
        d_.secours(valeur.get<std::string>());
        break;
      case Evenement::fin_tour:
        d_.fin_du_tour(valeur.at(0).get<Jeton>(), valeur.at(1).get<std::string>());
        break;
      case Evenement::passage:
        compter_carte("documents");
        break;
      case Evenement::texte:
        d_.reponse().ajouter(valeur.get<std::string>());
        break;
      case Evenement::fin:
        finir(valeur.is_object() && valeur.value("interrompue", false));
        break;
      case Evenement::statut:
      case Evenement::erreur:
      case Evenement::son:
      case Evenement::veille_auto:
      case Evenement::silence_lui:
      case Evenement::capture_perdue:
      case Evenement::transcription:
      case Evenement::ecoute:
      case Evenement::recette:
      case Evenement::note:
      case Evenement::rappel:
      case Evenement::a_valider:
      case Evenement::debrief_fin:
      case Evenement::debrief_erreur:
        break;
    }
    return valeur;
  }

 private:
  void compter_carte(const Json& genre) {
    if (genre == "fiche" || genre == "type") {
      d_.echange().compter(Compte::fiches, de_);
      beta::noter("reponse_affichee", {{"source", genre}, {"mode", mode_}});
    } else if (genre == "documents") {
      d_.echange().compter(Compte::documents, de_);
      beta::noter("reponse_affichee",
                  {{"source", "document"}, {"mode", mode_}, {"ia", moteurs::moteur_configure()}});
    }
  }

  void finir(bool interrompue) {
    const auto finie = d_.reponse().finir(interrompue);
    if (!finie) return;
    // An answer begun before its exchange closed is journaled there, or nowhere.
    {
      const AuNomDe pour(finie->echange);
      d_.noter(finie->ligne);
    }
    // A cut answer is no answer to learn.
    if (finie->interrompue) return;
    // The answer was shown whatever becomes of it here, so its end still reaches the page.
    try {
      // The waiting answers are those of the open exchange's knowledge.
      if (finie->echange == d_.echange().numero()) d_.apprendre(finie->titre, finie->texte);
    } catch (...) {
      signaler("apprendre", std::current_exception());
    }
  }

  Divuzeda& d_;
  std::optional<NumeroEchange> de_;
  std::optional<Envoi> envoi_;
  std::string mode_;
};

}  // namespace

void Divuzeda::distribuer(std::stop_token arret) {
  while (std::optional<Paire> paire = evenements_.prendre(arret)) {
    try {
      // What a handler journals or puts for this pair belongs to the pair's exchange.
      const AuNomDe pour(paire->echange);
      const Json valeur =
          Traitement(*this, paire->echange, paire->envoi).traiter(paire->genre, paire->valeur);
      if (chemin(paire->genre) == Chemin::file) vers_js(paire->genre, valeur);
    } catch (...) {
      signaler("boucle", std::current_exception());
    }
  }
}

void Divuzeda::lancer_boucle() {
  lancer("boucle", [this](std::stop_token arret) { distribuer(arret); });
}

void Divuzeda::vers_js(Evenement genre, const socle::Json& valeur) const {
  if (chemin(genre) == Chemin::boucle) return;
  try {
    const auto page = fenetre();
    if (!page) return;
    page->evaluer_js(fmt::format("recevoir({}, {})", socle::ecrire_json(nom_de(genre)),
                                 socle::ecrire_json(valeur, {.ascii = false})));
  } catch (...) {
    // A page that is gone, or not there yet, receives nothing.
  }
}

void Divuzeda::vers_js_plus_tard(Evenement genre, socle::Json valeur) {
  evenements_.mettre(genre, std::move(valeur));
}

}  // namespace copilote
