// Listening on and off.
#include <chrono>
#include <filesystem>

#include "beta/usage.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "moteurs/config.hpp"
#include "plateforme/capture.hpp"
#include "socle/horloge.hpp"

namespace copilote {

namespace {

bool existe(const std::filesystem::path& fichier) {
  std::error_code ignore;
  return std::filesystem::exists(fichier, ignore);
}

}  // namespace

void Divuzeda::activer_ecoute(bool active) {
  std::lock_guard serie(etat_.activation);
  const double maintenant = socle::Horloge::secondes();
  // First: the sound watcher, which reads without the lock, must never find listening on with
  // the silence counted from before.
  etat_.derniere_parole = maintenant;
  if (active && !etat_.ecoute_active) {
    etat_.debut_ecoute = maintenant;
    etat_.mots_au_debut = etat_.mots_dits.load();
    etat_.alerte_silence = false;
  }
  if (active) {
    // The prompter's ready status reads listening: started or renewed here, it must find it
    // on, however soon it is ready.
    etat_.ecoute_active = true;
    const bool ia = moteurs::moteur_configure();
    if (ia && !souffleur_->demarre()) {
      // A prompter starting opens a fresh session and says it is ready by itself.
      souffleur_->demarrer();
      etat_.session_a_renouveler = false;
    } else if (ia && etat_.session_a_renouveler) {
      souffleur_->nouvelle_session();
      etat_.session_a_renouveler = false;
    } else {
      sur_statut(statut_ecoute());
    }
    if (echange_.noter_debut(maintenant))
      beta::noter("echange_commence",
                  {{"mode", connaissance_.actuel()->cle},
                   {"moteur", std::string(moteurs::cle_du_moteur(moteurs::moteur_actif()))}});
  } else {
    ecoute_->vider();
    micro_->vider();
    // A live question whose sentence never ended must not hold back the next one.
    portillon_.oublier_direct();
    tableau_.oublier_signature();
    etat_.ecoute_active = false;
    sur_statut(statut_ecoute());
  }
  etat_.ecoute_active = active;
  ecoute_->actif = active;
  micro_->actif = active && reglages_.booleen("micro", true);
  vers_js_plus_tard(Evenement::ecoute, etat_ecoute());
  if (active)
    for (std::string& alerte : plateforme::alertes())
      vers_js_plus_tard(Evenement::erreur, std::move(alerte));
}

std::string Divuzeda::etat_ecoute() const {
  if (etat_.ecoute_active) return "ecoute";
  return existe(echange_.journal()) ? "pause" : "veille";
}

std::string Divuzeda::statut_ecoute() const {
  const std::string etat = etat_ecoute();
  if (etat == "pause") return std::string(PAUSE_STATUT);
  if (etat == "veille") return std::string(VEILLE_STATUT);
  std::string pret = moteurs::moteur_configure() ? "Prêt : j'écoute " : "Prêt, sans IA : j'écoute ";
  return pret.append(connaissance_.actuel()->mode->le);
}

}  // namespace copilote
