#include "moteurs/claude/flux_claude.hpp"

#include <chrono>

#include "moteurs/claude/evenement.hpp"
#include "moteurs/usage.hpp"
#include "socle/horloge.hpp"
#include "socle/texte.hpp"

namespace moteurs::claude {
namespace {

/// A turn that prints no event line for this long has stalled: the prompter falls back on the
/// documents rather than wait for ever.
constexpr auto SILENCE_MAX = std::chrono::seconds(20);

/// The tool's error result: the turn is over and the run can take the next one.
struct ErreurResultat : ErreurMoteur {
  using ErreurMoteur::ErreurMoteur;
};

socle::Instant echeance() {
  return socle::Horloge::maintenant() + SILENCE_MAX;
}

}  // namespace

FluxClaude::FluxClaude(Tour tour) : tour_(std::move(tour)) {
  // Last, so that a cut from another thread finds the stream whole.
  en_cours_ = std::make_unique<EnCours>(*this);
}

FluxClaude::~FluxClaude() {
  en_cours_.reset();
  if (tour_.session && etat_ == Etat::en_cours) tour_.processus->arreter();
}

std::optional<Morceau> FluxClaude::suivant() {
  if (interrompu_) {
    etat_ = Etat::termine;
    throw ErreurMoteur(ARRETE);
  }
  if (!en_attente_.empty()) {
    Morceau morceau = std::move(en_attente_.front());
    en_attente_.pop_front();
    return morceau;
  }
  if (etat_ == Etat::termine) return std::nullopt;
  try {
    return lire();
  } catch (const ErreurResultat&) {
    etat_ = Etat::termine;
    throw;
  } catch (...) {
    etat_ = Etat::termine;
    tour_.processus->arreter();
    throw;
  }
}

void FluxClaude::interrompre() {
  interrompu_ = true;
  // A session's turn not begun, or over, leaves the conversation alone.
  if (!tour_.session || etat_ == Etat::en_cours) tour_.processus->arreter();
}

std::optional<Morceau> FluxClaude::lire() {
  if (etat_ == Etat::a_commencer) {
    etat_ = Etat::en_cours;
    if (interrompu_) throw ErreurMoteur(ARRETE);
    tour_.processus->transmettre(std::move(tour_.a_envoyer), tour_.une_seule_demande);
    const std::exception_ptr echec = tour_.processus->attendre_transmission(echeance());
    // A one-shot run that stopped reading its input may still say why on its output.
    if (echec && !tour_.une_seule_demande) std::rethrow_exception(echec);
  }
  socle::Instant limite = echeance();
  while (true) {
    const std::optional<std::string> ligne = tour_.processus->ligne(limite);
    if (!ligne || interrompu_) throw ErreurMoteur(ARRETE);
    if (socle::rogner(*ligne).empty()) continue;
    limite = echeance();
    const Evenement evenement = lire_evenement(*ligne);
    if (evenement.resultat) {
      finir(evenement);
      return std::nullopt;
    }
    if (evenement.outil) en_attente_.push_back({Morceau::Genre::outil, {}});
    if (evenement.texte) en_attente_.push_back({Morceau::Genre::texte, *evenement.texte});
    if (!en_attente_.empty()) {
      Morceau morceau = std::move(en_attente_.front());
      en_attente_.pop_front();
      return morceau;
    }
  }
}

void FluxClaude::finir(const Evenement& resultat) {
  if (resultat.erreur) throw ErreurResultat(*resultat.erreur);
  std::optional<double> cout;
  if (resultat.total_usd) {
    // A session's run reports its total since it started: the turn costs the growth.
    cout = tour_.session ? *resultat.total_usd - tour_.session->usd.load() : *resultat.total_usd;
    if (tour_.session) tour_.session->usd = *resultat.total_usd;
  }
  etat_ = Etat::termine;
  if (interrompu_) throw ErreurMoteur(ARRETE);
  signaler(tour_.fonction, tour_.modele, resultat.compteurs, cout);
}

}  // namespace moteurs::claude
