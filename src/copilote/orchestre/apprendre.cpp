// The answers learned from the AI, waiting for the user's validation.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "copilote/langue/formes.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "socle/fichiers.hpp"
#include "socle/horloge.hpp"
#include "socle/ressemblance.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

/// Titles of answers that answer no question of the other party: the AI's complement of a card
/// already shown, a question the AI proposes to ask, a question the user typed.
constexpr std::array<std::string_view, 3> TITRES_SANS_QUESTION{"Complément", "À demander",
                                                               "Ma question"};
constexpr std::size_t MOTS_MINIMUM = 3;
constexpr double DEJA_EN_ATTENTE = 0.8;
constexpr std::string_view PAS_GARDEE =
    "Cette réponse de l'IA n'a pas pu être gardée pour validation.";

bool sans_question(std::string_view titre) {
  for (std::string_view debut : TITRES_SANS_QUESTION)
    if (socle::commence_par(titre, debut)) return true;
  return false;
}

/// Whether a waiting entry asks nearly the same question; an entry without a question text
/// resembles nothing.
bool deja_en_attente(const socle::Json& liste, std::string_view forme) {
  const std::u32string cherchee = socle::vers_u32(forme);
  for (const socle::Json& entree : liste) {
    if (!entree.is_object()) continue;
    const auto question = entree.find("question");
    if (question == entree.end() || !question->is_string()) continue;
    const std::u32string autre =
        socle::vers_u32(normaliser(question->get_ref<const std::string&>()));
    if (socle::ressemblance(cherchee, autre) > DEJA_EN_ATTENTE) return true;
  }
  return false;
}

bool a_l_id(const socle::Json& entree, const std::string& id) {
  return entree.is_object() && entree.value("id", socle::Json()) == id;
}

bool id_pris(const socle::Json& liste, const std::string& id) {
  return std::any_of(liste.begin(), liste.end(),
                     [&](const socle::Json& entree) { return a_l_id(entree, id); });
}

/// The entry learned now. Its id is the time to the millisecond, one later when another entry
/// has that one, since the page removes entries by id.
socle::Json nouvelle_entree(const socle::Json& liste, const std::string& question,
                            std::string_view reponse) {
  const socle::Date maintenant = socle::Horloge::date();
  auto millisecondes =
      std::chrono::duration_cast<std::chrono::milliseconds>(maintenant.time_since_epoch()).count();
  std::string id;
  do {
    id = fmt::format("{}.{:03}", millisecondes / 1000, millisecondes % 1000);
    ++millisecondes;
  } while (id_pris(liste, id));
  const socle::DateLocale local = socle::date_locale(maintenant);
  return socle::Json{{"id", id},
                     {"question", question},
                     {"reponse", reponse},
                     {"date", fmt::format("{:02}/{:02} {:02}:{:02}", local.jour, local.mois,
                                          local.heure, local.minute)}};
}

}  // namespace

socle::Json Divuzeda::a_valider() const {
  return a_valider_.lire(dossier_documents());
}

void Divuzeda::enregistrer_a_valider(const socle::Json& liste) {
  a_valider_.modifier(dossier_documents(), [&](socle::Json& actuelle) {
    actuelle = liste;
    return true;
  });
}

void Divuzeda::retirer_a_valider(const std::string& id) {
  a_valider_.modifier(dossier_documents(), [&](socle::Json& liste) {
    const auto fin = std::remove_if(liste.begin(), liste.end(),
                                    [&](const socle::Json& entree) { return a_l_id(entree, id); });
    const bool retiree = fin != liste.end();
    liste.erase(fin, liste.end());
    return retiree;
  });
}

void Divuzeda::apprendre(const std::string& titre, const std::string& texte) {
  const std::string_view reponse = socle::rogner(texte);
  if (reponse.empty() || sans_question(titre) || socle::nombre_de_mots(titre) < MOTS_MINIMUM)
    return;
  if (const std::shared_ptr<Rapprocheur> matcher = rapprocheur())
    if (matcher->chercher(titre)) return;

  const std::string forme = normaliser(titre);
  bool ajoutee = false;
  socle::Json liste;
  try {
    liste = a_valider_.modifier(dossier_documents(), [&](socle::Json& lue) {
      if (deja_en_attente(lue, forme)) return false;
      lue.push_back(nouvelle_entree(lue, titre, reponse));
      return ajoutee = true;
    });
  } catch (const socle::ErreurFichier& erreur) {
    // The user would otherwise wait for an answer to validate that never comes.
    vers_js(Evenement::erreur, fmt::format("{} {}", PAS_GARDEE, erreur.what()));
    throw;
  }
  if (ajoutee) vers_js(Evenement::a_valider, liste.size());
}

}  // namespace copilote
