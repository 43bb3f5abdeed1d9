/*
 * Makes and reads the names that tie an exchange to its files. A journal is named after a local
 * second in the journal folder, and its debrief and reports sit beside it with the same stem and
 * another ending. Text from outside becomes a path only after lire_identifiant has accepted it.
 */
#include "copilote/journal/noms.hpp"

#include <fmt/format.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "copilote/chemins.hpp"
#include "copilote/journal/grammaire.hpp"
#include "socle/fichiers.hpp"

namespace copilote {
namespace {

// Expects digits only. An empty text gives 0, which is how a name without seconds gets second 0.
int nombre(std::string_view chiffres) {
  int valeur = 0;
  for (const char c : chiffres) valeur = valeur * 10 + (c - '0');
  return valeur;
}

// "2024-03-05_142530.txt" with "-debrief.json" becomes "2024-03-05_142530-debrief.json" in the
// same folder.
std::filesystem::path voisin(const std::filesystem::path& journal, std::string_view suffixe) {
  return journal.parent_path() /
         socle::chemin(socle::texte_du_chemin(journal.stem()) + std::string(suffixe));
}

}  // namespace

std::optional<Identifiant> lire_identifiant(std::string_view texte) {
  // The pattern yields numbers whose ranges are not checked here; resume_echange tests for a real
  // date itself.
  const auto trouvee = motif_identifiant_echange().au_debut(texte);
  if (!trouvee) return std::nullopt;
  return Identifiant{nombre(trouvee->groupe(1)), nombre(trouvee->groupe(2)),
                     nombre(trouvee->groupe(3)), nombre(trouvee->groupe(4)),
                     nombre(trouvee->groupe(5)), nombre(trouvee->groupe(6))};
}

std::filesystem::path nouveau_journal(
    socle::Date quand, const std::function<bool(const std::filesystem::path&)>& pris) {
  // If 14:25:30 is taken, 14:25:31 is tried, and so on. There is no upper limit, so `pris` must
  // answer false at some point.
  for (;; quand += std::chrono::seconds(1)) {
    const socle::DateLocale d = socle::date_locale(quand);
    std::filesystem::path journal =
        chemins().appels / fmt::format("{:04}-{:02}-{:02}_{:02}{:02}{:02}.txt", d.annee, d.mois,
                                       d.jour, d.heure, d.minute, d.seconde);
    if (!pris(journal)) return journal;
  }
}

std::filesystem::path fichier_echange(std::string_view identifiant) {
  if (!lire_identifiant(identifiant)) throw std::invalid_argument(std::string(identifiant));
  return chemins().appels / socle::chemin(std::string(identifiant) + ".txt");
}

std::filesystem::path fichier_debrief(const std::filesystem::path& journal) {
  return voisin(journal, "-debrief.json");
}

std::filesystem::path fichier_debrief_lisible(const std::filesystem::path& journal) {
  return voisin(journal, "-debrief.md");
}

std::filesystem::path fichier_compte_rendu(const std::filesystem::path& journal) {
  return voisin(journal, "-compte-rendu.md");
}

}  // namespace copilote
