// Settings, microphones and the mode, as the page changes them.
#include <mutex>

#include "beta/usage.hpp"
#include "copilote/modes.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/parole/micros.hpp"
#include "copilote/pont/api.hpp"
#include "hote/sounddevice.hpp"

namespace copilote {

void Api::enregistrer() const {
  c_.reglages().enregistrer();
}

void Api::reglage(const std::string& cle, socle::Json valeur) {
  c_.reglages().changer(cle, valeur);
  enregistrer();
  if (cle == "epingle") {
    if (const auto fenetre = c_.fenetre()) fenetre->au_premier_plan(vrai(valeur));
  } else if (cle == "micro") {
    // Beside a listening switch, whichever comes second decides.
    std::lock_guard serie(c_.etat().activation);
    c_.micro().actif = vrai(valeur) && c_.etat().ecoute_active;
  } else if (cle == "micro_nom") {
    // What is no name is read as the start reads it: the system's default device.
    c_.micro().changer_micro(valeur.is_string() ? valeur.get<std::string>() : std::string());
  } else if (cle == "statistiques") {
    beta::activer(vrai(valeur) && c_.stats_permises());
  } else if (cle == "registre" || cle == "interlocuteur_nom") {
    // A reload between the two would otherwise be overwritten by older instructions.
    std::lock_guard tour(c_.connaissance().rechargement());
    c_.souffleur().recharger(c_.consignes());
  }
}

socle::Json Api::micros() const {
  std::vector<std::string> liste = parole::micros_disponibles();
  return socle::Json{{"liste", std::move(liste)},
                     {"actuel", c_.reglages().texte("micro_nom")},
                     {"defaut", hote::sounddevice::entree_par_defaut()}};
}

socle::Json Api::changer_mode(const std::string& mode) {
  if (copilote::mode(mode) == nullptr || mode == c_.connaissance().actuel()->cle) return etat();
  c_.reglages().changer("mode", mode);
  enregistrer();
  c_.changer_mode(mode);
  beta::noter("usage_change", {{"mode", mode}});
  return etat();
}

socle::Json Api::reactiver_appels() {
  c_.reglages().changer("appels_ignores", socle::Json::array());
  enregistrer();
  return etat();
}

void Api::accueil_fait() {
  c_.reglages().changer("accueil_fait", true);
  enregistrer();
  beta::noter("accueil_termine");
}

}  // namespace copilote
