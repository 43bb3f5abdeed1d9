#include "copilote/orchestre/a_valider.hpp"

#include <string>

#include "copilote/orchestre/reglages.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view BOM = "\xEF\xBB\xBF";

/// The list a file holds; none when it holds no JSON list in UTF-8.
std::optional<socle::Json> liste_du_fichier(std::string octets) {
  if (octets.starts_with(BOM)) octets.erase(0, BOM.size());
  if (!socle::est_utf8_valide(octets)) return std::nullopt;
  try {
    socle::Json lue = socle::lire_json(octets);
    if (lue.is_array()) return lue;
  } catch (const socle::ErreurJson&) {
  }
  return std::nullopt;
}

}  // namespace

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
  if (auto liste = liste_du_fichier(std::move(octets))) return *std::move(liste);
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
