// Listening on and off, and the answer packs of the current mode.
#include <algorithm>
#include <system_error>

#include "beta/usage.hpp"
#include "copilote/documents/noms.hpp"
#include "copilote/fiches/fiches.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/pont/api.hpp"
#include "moteurs/config.hpp"
#include "socle/fichiers.hpp"

namespace copilote {

namespace fs = std::filesystem;

std::string Api::ecoute(bool active) {
  if (active && !moteurs::moteur_configure()) beta::noter("demarrage_sans_ia");
  c_.activer_ecoute(active);
  return c_.etat_ecoute();
}

// There is no training call to move on or to stop in this build.
void Api::question_suivante() {}
void Api::arreter_simulation() {}

std::vector<fs::path> Api::packs_du_mode() const {
  return copilote::packs_du_mode(c_.connaissance().actuel()->cle);
}

socle::Json Api::packs() const {
  const fs::path dossier = c_.dossier_documents();
  socle::Json liste = socle::Json::array();
  for (const fs::path& pack : packs_du_mode()) {
    liste.push_back({{"fichier", socle::texte_du_chemin(pack.filename())},
                     {"titre", titre_pack(pack)},
                     {"fiches", reponses_preparees(pack).size()},
                     {"ajoute", socle::nom_pris(dossier / pack.filename())}});
  }
  return liste;
}

socle::Json Api::ajouter_pack(const std::string& fichier) {
  // The page's text is only compared with the listed packs, never used as a path.
  const std::vector<fs::path> packs = packs_du_mode();
  const auto pack = std::find_if(packs.begin(), packs.end(), [&](const fs::path& p) {
    return socle::texte_du_chemin(p.filename()) == fichier;
  });
  if (pack == packs.end()) return socle::Json{{"erreur", "Pack introuvable"}};

  const fs::path cible = c_.dossier_documents() / pack->filename();
  if (!socle::nom_pris(cible)) {
    std::error_code erreur;
    fs::copy_file(*pack, cible, fs::copy_options::none, erreur);
    // One that appeared meanwhile is kept as it is.
    if (erreur && erreur != std::errc::file_exists)
      throw socle::ErreurFichier("Le pack « " + fichier + " » ne peut pas être copié dans « " +
                                 socle::texte_du_chemin(cible.parent_path()) +
                                 " » : " + erreur.message());
  }
  beta::noter("pack_ajoute", {{"pack", socle::texte_du_chemin(pack->stem())},
                              {"mode", c_.connaissance().actuel()->cle}});
  socle::Json etat = recharger();
  etat["ajoutes"] = socle::Json::array({fichier});
  return etat;
}

}  // namespace copilote
