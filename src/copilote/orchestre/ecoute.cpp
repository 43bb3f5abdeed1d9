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
  regler_micro();
  vers_js_plus_tard(Evenement::ecoute, etat_ecoute());
  if (active)
    for (std::string& alerte : plateforme::alertes())
      vers_js_plus_tard(Evenement::erreur, std::move(alerte));
}

// The other party's capture stays open whatever the state, for the sound watcher.
void Divuzeda::regler_micro() {
  const bool voulu = etat_.ecoute_active && reglages_.booleen("micro", true);
  micro_->actif = voulu;
  // A reader may take seconds to let its device go: the page's call does not wait for it.
  micro_->vouloir_ouverte(voulu);
}

std::string Divuzeda::statut_d_ecoute(bool avec_ia) const {
  const std::string le(connaissance_.actuel()->mode->le);
  const auto muet = [](const parole::Transcription& t) {
    return t.reconnaisseur().etat == parole::Reconnaisseur::Etat::indisponible;
  };
  const bool lui = muet(*transcription_);
  const bool moi = muet(*transcription_moi_) && reglages_.booleen("micro", true);
  if (lui && moi) return "Transcription indisponible : ni toi ni " + le + " n'êtes transcrits";
  if (lui) return "Transcription indisponible : ce que dit " + le + " n'est pas transcrit";
  if (moi) return "Transcription indisponible : ce que tu dis n'est pas transcrit";
  return (avec_ia ? "Prêt : j'écoute " : "Prêt, sans IA : j'écoute ") + le;
}

socle::Json Divuzeda::etat_transcription() const {
  // Each side on its own: a load that failed for one worker may succeed for the other.
  const auto cote = [](const parole::Transcription& t) {
    const parole::Reconnaisseur r = t.reconnaisseur();
    return socle::Json{
        {"moteur", r.modele == "parakeet" ? std::string("Parakeet") : "Whisper (" + r.modele + ")"},
        {"raison", r.raison.empty() ? socle::Json(nullptr) : socle::Json(r.raison)},
        {"etat", nom_de(r.etat)}};
  };
  return {{"lui", cote(*transcription_)}, {"moi", cote(*transcription_moi_)}};
}

std::string Divuzeda::etat_ecoute() const {
  if (etat_.ecoute_active) return "ecoute";
  return existe(echange_.journal()) ? "pause" : "veille";
}

std::string Divuzeda::statut_ecoute() const {
  const std::string etat = etat_ecoute();
  if (etat == "pause") return std::string(PAUSE_STATUT);
  if (etat == "veille") return std::string(VEILLE_STATUT);
  return statut_d_ecoute(moteurs::moteur_configure());
}

}  // namespace copilote
