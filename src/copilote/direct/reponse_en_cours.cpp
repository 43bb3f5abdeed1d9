/*
 * Holds the answer being received as a list of pieces: the front is the header of its journal
 * line, the rest are the fragments in the order they came. `commencer` sets up the list, `ajouter`
 * extends it, and `finir` takes it away and builds the finished line. Whether the list exists is
 * what tells the other methods that an answer is under way. The header's time may be settled at
 * the start or corrected later by `entendue`, and one mutex guards all of it.
 */
#include "copilote/direct/reponse_en_cours.hpp"

#include <algorithm>

#include "copilote/direct/lignes.hpp"
#include "copilote/journal/grammaire.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

std::string_view etiquette_du_titre(std::string_view titre) {
  if (socle::commence_par(titre, COMPLEMENT)) return COMPLEMENT;
  if (titre == A_DEMANDER) return A_DEMANDER;
  return SUGGESTION;
}

}  // namespace

void ReponseEnCours::commencer(const std::string& titre, NumeroEchange echange, double maintenant,
                               const Envoi& envoi) {
  const std::string etiquette(etiquette_du_titre(titre));
  std::lock_guard garde(verrou_);
  echange_ = echange;
  if (etiquette == A_DEMANDER) etat_.derniere_demande = maintenant;
  etat_.titre_courant = titre;
  etat_.etiquette = etiquette;
  etat_.suggestion = std::vector<std::string>{""};
  attend_sa_phrase_ = false;
  // `entendues_` runs oldest first, so the search finds the earliest line since the request. With
  // a request sent at 10:00:05 and lines heard at 10:00:03 and 10:00:07 in the same exchange, the
  // answer bears 10:00:07.
  if (envoi.parole_en_cours) {
    const auto depuis = std::find_if(entendues_.begin(), entendues_.end(), [&](const Entendue& e) {
      return e.echange == echange && e.quand >= envoi.quand;
    });
    if (depuis != entendues_.end()) {
      dater(depuis->quand);
      return;
    }
    attend_sa_phrase_ = true;
  }
  // Also reached while the sentence's line is awaited: the sending time stands unless `entendue`
  // replaces it.
  dater(envoi.quand);
}

void ReponseEnCours::entendue(NumeroEchange echange, socle::Date quand) {
  std::lock_guard garde(verrou_);
  entendues_.push_back({echange, quand});
  if (entendues_.size() > ENTENDUES) entendues_.pop_front();
  if (attend_sa_phrase_ && etat_.suggestion && echange == echange_) {
    attend_sa_phrase_ = false;
    dater(quand);
  }
}

// The caller holds `verrou_` and has set both the label and the list, since both are dereferenced
// unchecked.
void ReponseEnCours::dater(socle::Date quand) {
  // The journal line begins as "[heure] label : ", the fragments follow.
  etat_.suggestion->front() = ligne_journal(heure_locale(quand), *etat_.etiquette, "");
}

bool ReponseEnCours::noter_latence(double secondes) {
  std::lock_guard garde(verrou_);
  etat_.latence = secondes;
  return etat_.etiquette == A_DEMANDER;
}

void ReponseEnCours::ajouter(const std::string& fragment) {
  std::lock_guard garde(verrou_);
  if (etat_.suggestion) etat_.suggestion->push_back(fragment);
}

std::optional<ReponseEnCours::Finie> ReponseEnCours::finir(bool interrompue) {
  std::vector<std::string> morceaux;
  std::optional<double> latence;
  Finie finie;
  {
    std::lock_guard garde(verrou_);
    if (!etat_.suggestion) return std::nullopt;
    // Moved out under the lock and joined after it, so that the other threads do not wait for the
    // string work.
    morceaux = std::move(*etat_.suggestion);
    latence = etat_.latence;
    finie.titre = etat_.titre_courant;
    finie.echange = echange_;
    etat_.suggestion.reset();
    etat_.latence.reset();
    attend_sa_phrase_ = false;
  }
  finie.ligne = std::string(socle::rogner_fin(socle::joindre(morceaux, "")));
  if (latence && *latence != 0) finie.ligne += suffixe_latence(*latence);
  if (interrompue) finie.ligne += suffixe_interrompue();
  finie.interrompue = interrompue;
  // The front exists, since `commencer` puts it there and `ajouter` only adds behind it. Without
  // this erase the header would open `texte`.
  morceaux.erase(morceaux.begin());
  finie.texte = socle::joindre(morceaux, "");
  return finie;
}

double ReponseEnCours::derniere_demande() const {
  std::lock_guard garde(verrou_);
  return etat_.derniere_demande;
}

ReponseEnCours::Etat ReponseEnCours::etat() const {
  std::lock_guard garde(verrou_);
  return etat_;
}

}  // namespace copilote
