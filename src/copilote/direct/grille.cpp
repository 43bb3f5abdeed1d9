// The user's sentences and, in recruiting mode, the interview grid that they follow.
#include <fmt/format.h>

#include <array>
#include <utility>

#include "copilote/direct/lignes.hpp"
#include "copilote/journal/grammaire.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "socle/horloge.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

// Stands in for the answer when the matched question has none of its four fields filled, so the
// card never has an empty body.
constexpr std::string_view SANS_CHAMP = "Écoute la réponse, puis passe à la suivante.";

/// The fields of a grid question, in the order of their lines on the card.
std::array<std::pair<std::string_view, const std::optional<std::string>*>, 4> champs(
    const QuestionGrille& q) {
  // Pointers into `q`, not copies: the array must not outlive the question it was made from.
  return {{{"Ce qu'on cherche", &q.cherche},
           {"Bon signe", &q.bon},
           {"Signal d'alerte", &q.alerte},
           {"Relance", &q.relance}}};
}

// A field that is present but empty counts as missing, so it gives neither a bare label nor an
// empty keyword.
bool rempli(const std::optional<std::string>& champ) {
  return champ && !champ->empty();
}

// Builds the card of the question at `position`, which must be below the grid's size because the
// access is unchecked. With five questions and `posees` {0, 2}, the facts read "2/5 questions
// posées" and then name question 1.
socle::Json carte_de_grille(const std::vector<QuestionGrille>& grille, std::size_t position,
                            const std::set<std::size_t>& posees) {
  const QuestionGrille& q = grille[position];
  std::vector<std::string> lignes;
  for (const auto& [libelle, champ] : champs(q))
    if (rempli(*champ)) lignes.push_back(fmt::format("{} : {}", libelle, **champ));
  std::vector<std::string> mots_cles;
  for (const auto* champ : {&q.cherche, &q.relance})
    if (rempli(*champ)) mots_cles.push_back(**champ);
  std::vector<std::string> faits{
      fmt::format("{}/{} questions posées", posees.size(), grille.size())};
  // The next question is the first one not asked, counted from the top of the grid, so it may come
  // before `position`. Once all are asked, the card has no such line.
  for (std::size_t i = 0; i < grille.size(); ++i)
    if (!posees.contains(i)) {
      faits.push_back(fmt::format("Ensuite : « {} »", grille[i].question));
      break;
    }
  return {{"genre", "grille"},
          {"cle", fmt::format("grille|{}", position)},
          {"titre", q.question},
          {"demande", q.question},
          {"reponse", lignes.empty() ? std::string(SANS_CHAMP) : socle::joindre(lignes, "\n")},
          {"mots_cles", mots_cles},
          {"faits", faits},
          {"source", q.document}};
}

}  // namespace

socle::Json Divuzeda::phrase_moi(const std::string& texte) {
  const std::string heure = heure_locale();
  etat_.derniere_parole = socle::Horloge::secondes();
  noter(ligne_journal(heure, MOI, texte));
  portillon_.ajouter_ma_reponse(texte);
  etat_.mots_dits += static_cast<std::int64_t>(socle::nombre_de_mots(texte));
  // Runs after the sentence is noted, so its journal line comes before the grid line that it may
  // cause.
  if (connaissance_.actuel()->cle == "recrutement" && etat_.ecoute_active) suivre_grille(texte);
  return {{"heure", heure}, {"texte", texte}};
}

// Does nothing when there is no matcher or when the sentence matches no grid question.
void Divuzeda::suivre_grille(const std::string& texte) {
  const std::shared_ptr<Rapprocheur> rapprocheur = this->rapprocheur();
  if (!rapprocheur) return;
  const std::optional<std::size_t> position = rapprocheur->question_de_grille(texte);
  if (!position) return;
  // A matcher publishes its index once: the grid that gave the position is this one.
  const std::shared_ptr<const Index> index = rapprocheur->index();
  const std::vector<QuestionGrille>& grille = index->grille;
  std::vector<std::string> questions;
  for (const QuestionGrille& q : grille) questions.push_back(q.question);
  // The texts tell Portillon which grid the marks belong to. Marking comes before the card is
  // built, so its count already includes this question.
  const std::set<std::size_t> posees = portillon_.poser_grille(*position, std::move(questions));
  socle::Json carte = carte_de_grille(grille, *position, posees);
  noter(ligne_grille(heure_locale(), grille[*position].question));
  // The id depends on the position alone, so asking the same question again sends the same id.
  vers_js(Evenement::direct, {{"id", fmt::format("grille-{}", *position)},
                              {"final", true},
                              {"cartes", socle::Json::array({std::move(carte)})}});
}

}  // namespace copilote
