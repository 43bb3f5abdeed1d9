// The sound watcher: automatic standby, the other party's silence, and the level meter.
#include "copilote/orchestre/veille_son.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "copilote/orchestre/divuzeda.hpp"
#include "socle/arrondi.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

using namespace std::chrono_literals;

constexpr auto PERIODE = 150ms;
constexpr double SON_RECENT = 0.5;  ///< seconds
constexpr double SEUIL_SON = 0.002;
constexpr double PLANCHER = 1e-6;
constexpr double DECIBELS_MIN = -60.0;
constexpr double ETENDUE = 45.0;  ///< decibels from the meter's bottom to its top
constexpr std::int64_t MOTS_POUR_ALERTE = 15;
constexpr double RAPPEL = 1.0;  ///< seconds

}  // namespace

socle::Json mesure_du_son(const SonCapte& son, double maintenant) {
  const bool actif = maintenant - son.dernier_son < SON_RECENT;
  const char* etat = actif && son.en_voix              ? "voix"
                     : actif && son.niveau > SEUIL_SON ? "son"
                                                       : "silence";
  socle::Json niveau = 0;
  if (actif) {
    const double decibels = 20.0 * std::log10(std::max(son.niveau, PLANCHER));
    niveau = socle::arrondi(std::clamp((decibels - DECIBELS_MIN) / ETENDUE, 0.0, 1.0), 2);
  }
  return {{"etat", etat}, {"niveau", std::move(niveau)}};
}

std::optional<socle::Json> Avis::a_dire(socle::Json valeur, double maintenant) {
  if (dit_ == valeur && maintenant - quand_ < RAPPEL) return std::nullopt;
  dit_ = valeur;
  quand_ = maintenant;
  return valeur;
}

void Divuzeda::surveiller_son(std::stop_token arret) {
  do surveiller_son_une_fois();
  while (socle::Horloge::dormir(PERIODE, arret));
}

void Divuzeda::surveiller_son_une_fois() {
  if (etat_.ecoute_active && socle::Horloge::secondes() - etat_.derniere_parole > VEILLE_AUTO) {
    activer_ecoute(false);
    vers_js_plus_tard(Evenement::veille_auto, VEILLE_AUTO / 60);
  }
  const auto entrainement = [this] {
    const auto simulation = echange_.simulation();
    return simulation && vrai(*simulation);
  };
  if (etat_.ecoute_active && !entrainement() && !etat_.alerte_silence &&
      socle::Horloge::secondes() - etat_.debut_ecoute > ALERTE_SILENCE &&
      etat_.derniere_phrase_lui < etat_.debut_ecoute &&
      etat_.mots_dits - etat_.mots_au_debut >= MOTS_POUR_ALERTE) {
    etat_.alerte_silence = true;
    vers_js_plus_tard(Evenement::silence_lui, std::string(connaissance_.actuel()->mode->le));
  }
  const parole::Ecoute& e = *ecoute_;
  const double maintenant = socle::Horloge::secondes();
  if (auto son = avis_son_.a_dire(mesure_du_son({e.niveau, e.dernier_son, e.en_voix}, maintenant),
                                  maintenant))
    evenements_.mettre(Evenement::son, std::move(*son));
  if (auto perdues = avis_captures_.a_dire(
          {{"lui", e.perdue(maintenant)}, {"moi", micro_->perdue(maintenant)}}, maintenant))
    evenements_.mettre(Evenement::capture_perdue, std::move(*perdues));
}

}  // namespace copilote
