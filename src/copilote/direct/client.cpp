// The other party's final sentence: its journal line, its cards and its AI request.

#include <algorithm>

#include "copilote/direct/lignes.hpp"
#include "copilote/journal/grammaire.hpp"
#include "copilote/langue/demandes.hpp"
#include "copilote/langue/questions.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "moteurs/config.hpp"
#include "socle/horloge.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

/// The fewest words of a sentence without a recognised request for it to be worth an
/// uncertain request.
constexpr std::size_t MOTS_MIN_INCERTAIN = 6;

}  // namespace

socle::Json Divuzeda::phrase_client(const std::string& texte) {
  const socle::Date quand = socle::Horloge::date();
  const std::string heure = heure_locale(quand);
  const double maintenant = socle::Horloge::secondes(quand);
  etat_.derniere_parole = maintenant;
  etat_.derniere_phrase_lui = maintenant;
  const std::shared_ptr<const ModeCourant> mode = connaissance_.actuel();
  noter(ligne_journal(heure, mode->mode ? mode->mode->nom : "", texte));
  reponse_.entendue(AuNomDe::echange().value_or(echange_.numero()), quand);
  portillon_.ajouter_non_traite(texte);
  // An end-of-turn wait for an earlier sentence ends without sending anything.
  portillon_.annuler_tour();
  if (reglages_.booleen("auto", true) && etat_.ecoute_active) {
    const std::int64_t replique = tableau_.direct_id();
    const std::vector<CarteDirecte> cartes = montrer_direct(texte, true);
    noter_cartes(cartes);
    if (moteurs::moteur_configure()) demander_a_l_ia(texte, cartes, replique);
  }
  return {{"heure", heure}, {"texte", texte}};
}

void Divuzeda::demander_a_l_ia(const std::string& texte, const std::vector<CarteDirecte>& cartes,
                               std::int64_t replique) {
  const bool vente = connaissance_.actuel()->cle == "commercial";
  std::vector<std::string> demandes;
  for (const DemandeQuestion& d : demandes_questions(texte))
    if (d.est && socle::nombre_de_mots(d.demande) >= 3 && (vente || d.question))
      demandes.push_back(d.demande);

  // A live question of this very sentence is on its way: only the rest of it may go.
  if (const auto envoi = portillon_.envoi_en_direct(); envoi && envoi->first == replique) {
    if (demandes.size() > 1) envoyer(texte, false, envoi->second);
    return;
  }
  for (const std::string& question : questions_du_texte(texte))
    if (deja_posee(question)) return;
  if (tableau_.rappel_replique() == replique && demandes.size() <= 1) return;

  const auto preparee =
      std::ranges::find_if(cartes, [](const CarteDirecte& c) { return sans_doublon(c.genre()); });
  if (demandes.empty() && preparee == cartes.end()) {
    if (socle::nombre_de_mots(texte) >= MOTS_MIN_INCERTAIN) attendre_fin_du_tour(texte);
    return;
  }
  std::optional<std::string> indice;
  if (preparee != cartes.end() && demandes.size() <= 1) indice = preparee->carte.titre;
  const socle::Date maintenant = socle::Horloge::date();
  for (const std::string& demande : demandes) portillon_.noter_posee(demande, maintenant);
  envoyer(texte, false, indice);
}

}  // namespace copilote
