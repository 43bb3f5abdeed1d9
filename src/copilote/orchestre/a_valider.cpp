#include "copilote/orchestre/a_valider.hpp"

#include <string>

#include "copilote/orchestre/reglages.hpp"
#include "socle/fichiers.hpp"

namespace copilote {

namespace fs = std::filesystem;

socle::Json AValider::lire(const fs::path& dossier) const {
  // A reading may set a damaged file aside: done while another thread replaces the file, that
  // would put the new list aside instead.
  std::lock_guard garde(verrou_);
  return lire_seul(dossier);
}

socle::Json AValider::lire_seul(const fs::path& dossier) const {
  const fs::path fichier = dossier / FICHIER;
  std::string octets;
  try {
    octets = socle::lire_octets(fichier);
  } catch (const socle::ErreurFichierAbsent&) {
    return socle::Json::array();
  }
  if (auto liste = json_du_fichier(std::move(octets)); liste && liste->is_array())
    return *std::move(liste);
  mettre_de_cote(fichier);
  return socle::Json::array();
}

void AValider::ecrire(const fs::path& dossier, const socle::Json& liste) const {
  socle::remplacer_fichier(dossier / FICHIER, socle::fins_de_ligne_du_systeme(socle::ecrire_json(
                                                  liste, {.retrait = 1, .ascii = false})));
}

socle::Json AValider::modifier(const fs::path& dossier,
                               const std::function<bool(socle::Json&)>& changer) {
  std::lock_guard garde(verrou_);
  socle::Json liste = lire_seul(dossier);
  if (changer(liste)) ecrire(dossier, liste);
  return liste;
}

}  // namespace copilote
