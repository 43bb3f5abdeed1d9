// The answers learned from the AI: the waiting list, and each answer validated into the
// learned-answers card file of the mode or dropped.
#include <mutex>
#include <string_view>

#include "beta/usage.hpp"
#include "copilote/fiches/fiches.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/pont/api.hpp"
#include "socle/fichiers.hpp"

namespace copilote {
namespace {

constexpr std::string_view REPONSES_APPRISES = "reponses-apprises.md";
constexpr std::string_view EN_TETE =
    "# Réponses apprises\n"
    "\n"
    "Réponses validées après tes échanges : modifie-les librement.\n"
    "\n"
    "## Réponses\n";

/// Whether the file has its header yet and the appending are one step, so that two
/// validations at once keep both blocks and write the header once.
std::mutex verrou_apprises;

}  // namespace

socle::Json Api::a_valider() const {
  return c_.a_valider();
}

socle::Json Api::valider(const std::string& identifiant, const std::string& question,
                         const std::string& reponse) {
  const std::filesystem::path fichier = c_.dossier_documents() / socle::chemin(REPONSES_APPRISES);
  {
    std::lock_guard garde(verrou_apprises);
    std::string ajout;
    if (!socle::nom_pris(fichier)) ajout = EN_TETE;
    ajout += '\n';
    ajout += fiche_apprise(question, reponse);
    socle::ajouter_au_fichier(fichier, socle::fins_de_ligne_du_systeme(std::move(ajout)),
                              "Le fichier des réponses apprises");
  }
  c_.retirer_a_valider(identifiant);
  beta::noter("fiche_validee", {{"mode", c_.connaissance().actuel()->cle}});
  socle::Json etat = recharger();
  etat["a_valider"] = c_.a_valider();
  return etat;
}

socle::Json Api::ignorer(const std::string& identifiant) {
  c_.retirer_a_valider(identifiant);
  return c_.a_valider();
}

}  // namespace copilote
