// The debrief of a past exchange, from the page: its state, redoing it, ticking its to-do
// items, opening its report. Every path comes from the exchange's identifier.
#include <mutex>

#include "beta/usage.hpp"
#include "copilote/documents/ouverture.hpp"
#include "copilote/journal/ecriture.hpp"
#include "copilote/journal/lecture.hpp"
#include "copilote/journal/noms.hpp"
#include "copilote/journal/valeurs.hpp"
#include "copilote/modes.hpp"
#include "copilote/orchestre/debrief_fichiers.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/pont/api.hpp"
#include "socle/fichiers.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

/// An exchange of fewer entries has nothing to debrief.
constexpr std::size_t ENTREES_MIN = 2;

socle::Json etat_du_debrief(std::string_view mot) {
  return {{"etat", mot}};
}

}  // namespace

bool Api::assez_long(const fs::path& journal) {
  return lire_journal(journal).size() >= ENTREES_MIN;
}

socle::Json Api::debrief(const std::string& identifiant) {
  const fs::path journal = fichier_echange(identifiant);
  // A file that holds no record (damaged) is written again.
  if (std::optional<socle::Json> d = lire_debrief(journal);
      d && d->is_object() && valeur_renseignee(*d))
    return {{"etat", "pret"}, {"debrief", std::move(*d)}};
  if (c_.debriefs().contient(identifiant)) return etat_du_debrief("en_cours");
  if (!assez_long(journal)) return etat_du_debrief("trop_court");
  c_.lancer_debrief(journal);
  return etat_du_debrief("en_cours");
}

socle::Json Api::refaire_debrief(const std::string& identifiant, const socle::Json& mode) {
  const fs::path journal = fichier_echange(identifiant);
  if (mode.is_string() && copilote::mode(mode.get_ref<const std::string&>())) {
    changer_mode_du_journal(journal, mode.get_ref<const std::string&>());
    beta::noter("type_echange_change", {{"mode", mode}});
    // A debrief under way was made for the old type: it is made again when it ends.
    c_.debriefs().refaire(identifiant);
  }
  {
    std::lock_guard garde(c_.debriefs().fichiers_de(identifiant));
    const fs::path json = fichier_debrief(journal);
    std::error_code erreur;
    // A debrief that stays would be given again as ready.
    if (!fs::remove(json, erreur) && erreur)
      throw socle::ErreurFichier(
          socle::echec_de_fichier("Le débrief", json, socle::Operation::supprimer, erreur));
  }
  return debrief(identifiant);
}

void Api::cocher(const std::string& identifiant, std::int64_t index, const socle::Json& fait) {
  const fs::path journal = fichier_echange(identifiant);
  std::lock_guard garde(c_.debriefs().fichiers_de(identifiant));
  std::optional<socle::Json> d = lire_debrief(journal);
  if (!d || !valeur_renseignee(*d) || !d->is_object()) return;
  socle::Json& taches = (*d)["a_faire"];
  if (!taches.is_array() || index < 0 || index >= static_cast<std::int64_t>(taches.size())) return;
  socle::Json& tache = taches[static_cast<std::size_t>(index)];
  if (!tache.is_object()) return;
  tache["fait"] = valeur_renseignee(fait);
  ecrire_debrief(journal, *d);
}

void Api::ouvrir_debrief(const std::string& identifiant) const {
  const fs::path lisible = fichier_debrief_lisible(fichier_echange(identifiant));
  std::error_code erreur;
  if (fs::is_regular_file(lisible, erreur)) ouvrir_fichier(lisible);
}

}  // namespace copilote
