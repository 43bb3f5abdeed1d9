#include "copilote/direct/reponse_en_cours.hpp"

#include "copilote/journal/grammaire.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::string_view COMPLEMENT = "Complément";
constexpr std::string_view A_DEMANDER = "À demander";
constexpr std::string_view SUGGESTION = "Suggestion";

std::string_view etiquette_du_titre(std::string_view titre) {
  if (socle::commence_par(titre, COMPLEMENT)) return COMPLEMENT;
  if (titre == A_DEMANDER) return A_DEMANDER;
  return SUGGESTION;
}

}  // namespace

void ReponseEnCours::commencer(const std::string& titre, NumeroEchange echange, double maintenant,
                               std::string_view heure) {
  const std::string etiquette(etiquette_du_titre(titre));
  std::lock_guard garde(verrou_);
  echange_ = echange;
  if (etiquette == A_DEMANDER) etat_.derniere_demande = maintenant;
  etat_.titre_courant = titre;
  etat_.etiquette = etiquette;
  // The journal line begins as "[heure] label : ", the fragments follow.
  etat_.suggestion = std::vector<std::string>{ligne_journal(heure, etiquette, "")};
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

std::optional<ReponseEnCours::Finie> ReponseEnCours::finir() {
  std::vector<std::string> morceaux;
  std::optional<double> latence;
  Finie finie;
  {
    std::lock_guard garde(verrou_);
    if (!etat_.suggestion) return std::nullopt;
    morceaux = std::move(*etat_.suggestion);
    latence = etat_.latence;
    finie.titre = etat_.titre_courant;
    finie.echange = echange_;
    etat_.suggestion.reset();
    etat_.latence.reset();
  }
  finie.ligne = std::string(socle::rogner_fin(socle::joindre(morceaux, "")));
  if (latence && *latence != 0) finie.ligne += suffixe_latence(*latence);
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
