#include "copilote/orchestre/connaissance.hpp"

#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

#include "copilote/chemins.hpp"
#include "copilote/documents/connaissances.hpp"
#include "copilote/documents/contexte.hpp"
#include "copilote/orchestre/reglages.hpp"
#include "socle/fichiers.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> dossier_choisi(const std::string& cle, const Reglages& reglages) {
  const socle::Json dossiers = reglages.valeur("dossiers");
  if (!dossiers.is_object()) return std::nullopt;
  const auto choix = dossiers.find(cle);
  if (choix == dossiers.end() || !choix->is_string() || choix->get<std::string>().empty())
    return std::nullopt;
  return choix->get<std::string>();
}

/// An older knowledge folder stands for a mode that has none chosen while the mode's own
/// folder is not there yet.
std::optional<std::string> ancien_dossier(const Mode& mode, const Reglages& reglages) {
  const socle::Json ancien = reglages.valeur("ancien_dossier");
  if (!ancien.is_string() || ancien.get<std::string>().empty()) return std::nullopt;
  const fs::path& donnees = chemins().donnees;
  std::error_code erreur;
  if (fs::exists(donnees / socle::chemin(mode.connaissances), erreur)) return std::nullopt;
  if (!fs::is_directory(donnees / socle::chemin(ancien.get<std::string>()), erreur))
    return std::nullopt;
  return ancien.get<std::string>();
}

fs::path resoudre(const Mode& mode, const Reglages& reglages,
                  const std::optional<std::string>& force,
                  const std::function<void(const std::string&)>& statut) {
  if (force && !force->empty()) return dossier_du_mode(mode, std::nullopt, force);
  const std::optional<std::string> choix = dossier_choisi(std::string(mode.cle), reglages);
  if (!choix) return dossier_du_mode(mode, ancien_dossier(mode, reglages), std::nullopt);
  try {
    return dossier_du_mode(mode, choix, std::nullopt);
  } catch (const socle::ErreurFichier& erreur) {
    fs::path dossier = dossier_du_mode(mode, std::nullopt, std::nullopt);
    if (statut)
      statut(fmt::format("{} On utilise le dossier de départ du mode : {}", erreur.what(),
                         socle::texte_du_chemin(dossier)));
    return dossier;
  }
}

void lire_connaissances(ModeCourant& courant) {
  courant.connaissances = charger_connaissances(courant.dossier);
  courant.trop_gros = contexte_trop_gros(courant.connaissances);
}

}  // namespace

ModeCourant charger_mode(const std::string& cle, const Reglages& reglages,
                         const std::optional<std::string>& force,
                         const std::function<void(const std::string&)>& statut) {
  const Mode* choisi = mode(cle);
  if (!choisi) throw std::invalid_argument("mode inconnu : " + cle);
  ModeCourant courant{cle, choisi, resoudre(*choisi, reglages, force, statut), {}, false};
  lire_connaissances(courant);
  return courant;
}

ModeCourant relire(const ModeCourant& actuel) {
  ModeCourant courant{actuel.cle, actuel.mode, actuel.dossier, {}, false};
  lire_connaissances(courant);
  return courant;
}

std::shared_ptr<const ModeCourant> Connaissance::actuel() const {
  std::lock_guard garde(verrou_);
  return actuel_;
}

void Connaissance::publier(std::shared_ptr<const ModeCourant> nouveau) {
  std::lock_guard garde(verrou_);
  actuel_ = std::move(nouveau);
}

std::shared_ptr<const Vocabulaire> Connaissance::vocabulaire() const {
  std::lock_guard garde(verrou_);
  return vocabulaire_;
}

void Connaissance::garder(Vocabulaire vocabulaire) {
  auto nouveau = std::make_shared<const Vocabulaire>(std::move(vocabulaire));
  std::lock_guard garde(verrou_);
  vocabulaire_ = std::move(nouveau);
}

}  // namespace copilote
