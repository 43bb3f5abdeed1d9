// Settings, microphones and the mode, as the page changes them.
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "beta/usage.hpp"
#include "copilote/modes.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/parole/micros.hpp"
#include "copilote/pont/api.hpp"
#include "hote/sounddevice.hpp"
#include "socle/fichiers.hpp"

namespace copilote {
namespace {

constexpr const char* IA_PAR_SON_PANNEAU =
    "L'IA utilisée et son service se choisissent dans le panneau « IA », pas par un réglage.";
constexpr const char* DOSSIER_HORS_DONNEES =
    "Un dossier de connaissances choisi ici doit être un sous-dossier du dossier de données de "
    "Tavelune : un chemin absolu, ou qui en sort par « .. », n'est pas accepté.";
constexpr const char* TROP_IMBRIQUE =
    "Ce réglage est trop imbriqué pour être enregistré : le fichier des réglages ne pourrait plus "
    "être relu.";

/// A folder that the page may choose: none, or a path that stays inside the data folder on
/// every system (no drive, no root, no «..», whichever slash separates its parts).
bool dossier_permis(const socle::Json& valeur) {
  if (valeur.is_null()) return true;
  if (!valeur.is_string()) return false;
  std::string texte = valeur.get<std::string>();
  if (texte.find(':') != std::string::npos) return false;
  for (char& c : texte)
    if (c == '\\') c = '/';
  const std::filesystem::path chemin = socle::chemin(texte);
  if (chemin.has_root_path()) return false;
  for (const auto& partie : chemin)
    if (partie == "..") return false;
  return true;
}

/// Whether `valeur` holds arrays and objects more than `reste` deep. Stops as soon as it does,
/// so that a value of any depth is looked at only down to the limit.
bool plus_profond_que(const socle::Json& valeur, int reste) {
  if (!valeur.is_structured()) return false;
  if (reste == 0) return true;
  for (const auto& element : valeur)
    if (plus_profond_que(element, reste - 1)) return true;
  return false;
}

std::optional<std::string> refus(const std::string& cle, const socle::Json& valeur) {
  // The engine and the address its stored key goes to change only with that key's own checks.
  if (cle == "moteur" || cle == "compatible") return IA_PAR_SON_PANNEAU;
  if (cle == "ancien_dossier" && !dossier_permis(valeur)) return DOSSIER_HORS_DONNEES;
  if (cle == "dossiers") {
    if (!valeur.is_null() && !valeur.is_object()) return DOSSIER_HORS_DONNEES;
    for (const auto& dossier : valeur)
      if (!dossier_permis(dossier)) return DOSSIER_HORS_DONNEES;
  }
  // The file holds the value inside its own object, one level down.
  if (plus_profond_que(valeur, socle::PROFONDEUR_JSON_MAX - 1)) return TROP_IMBRIQUE;
  return std::nullopt;
}

socle::Json avec_erreur(socle::Json etat, std::string erreur) {
  etat["erreur"] = std::move(erreur);
  return etat;
}

}  // namespace

void Api::enregistrer() const {
  c_.reglages().enregistrer();
}

socle::Json Api::reglage(const std::string& cle, socle::Json valeur) {
  if (std::optional<std::string> refuse = refus(cle, valeur)) return {{"erreur", *refuse}};
  if (std::optional<std::string> echec = c_.reglages().changer_et_enregistrer(cle, valeur))
    return {{"erreur", *echec}};
  if (cle == "epingle") {
    if (const auto fenetre = c_.fenetre()) fenetre->au_premier_plan(vrai(valeur));
  } else if (cle == "micro") {
    // Beside a listening switch, whichever comes second decides.
    std::lock_guard serie(c_.etat().activation);
    c_.regler_micro();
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
  return nullptr;
}

socle::Json Api::micros() const {
  std::vector<std::string> liste = parole::micros_disponibles();
  // The default is named only when it is one of the microphones offered: the library may
  // give the sound system's own alias for it ("default", "pulse"), which names nothing.
  std::string defaut = hote::sounddevice::entree_par_defaut();
  if (std::find(liste.begin(), liste.end(), defaut) == liste.end()) defaut.clear();
  return socle::Json{{"liste", std::move(liste)},
                     {"actuel", c_.reglages().texte("micro_nom")},
                     {"defaut", std::move(defaut)}};
}

socle::Json Api::changer_mode(const std::string& mode) {
  if (copilote::mode(mode) == nullptr || mode == c_.connaissance().actuel()->cle) return etat();
  if (std::optional<std::string> echec = c_.reglages().changer_et_enregistrer("mode", mode))
    return avec_erreur(etat(), *echec);
  c_.changer_mode(mode);
  beta::noter("usage_change", {{"mode", mode}});
  return etat();
}

socle::Json Api::reactiver_appels() {
  if (std::optional<std::string> echec =
          c_.reglages().changer_et_enregistrer("appels_ignores", socle::Json::array()))
    return avec_erreur(etat(), *echec);
  return etat();
}

void Api::accueil_fait() {
  c_.reglages().changer("accueil_fait", true);
  enregistrer();
  beta::noter("accueil_termine");
}

}  // namespace copilote
