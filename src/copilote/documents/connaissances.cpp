/*
 * Finds the knowledge folder of a mode and turns its documents into one text. `dossier_du_mode`
 * settles the path and, for a folder that is missing, creates it and copies the starter documents
 * in. `charger_connaissances` then reads the files through the shared document memory and joins
 * them as titled blocks.
 */
#include "copilote/documents/connaissances.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>
#include <vector>

#include "copilote/chemins.hpp"
#include "copilote/documents/memoire.hpp"
#include "hote/trace.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

void creer_avec_les_modeles(const fs::path& dossier, const Mode& mode) {
  std::error_code erreur;
  fs::create_directories(dossier, erreur);
  if (erreur)
    throw socle::ErreurFichier(fmt::format("Le dossier « {} » ne peut pas être créé : {}",
                                           socle::texte_du_chemin(dossier), erreur.message()));
  const fs::path modeles = chemins().ressources / "modeles" / std::string(mode.cle);
  // A mode without a starter folder is no error: its knowledge folder just stays empty.
  if (!fs::is_directory(modeles, erreur)) return;
  // The error-code forms do not throw; a failed step ends the loop and is reported by the check
  // after it.
  for (fs::directory_iterator entree(modeles, erreur);
       !erreur && entree != fs::directory_iterator(); entree.increment(erreur)) {
    const fs::path cible = dossier / entree->path().filename();
    // Overwrites files of the same name, which is why the caller comes here only when the folder
    // does not exist. Starters must be plain files, as copying a subfolder is an error.
    fs::copy_file(entree->path(), cible, fs::copy_options::overwrite_existing, erreur);
    if (erreur)
      throw socle::ErreurFichier(
          fmt::format("Le document de départ « {} » ne peut pas être copié : {}",
                      socle::texte_du_chemin(entree->path()), erreur.message()));
  }
  if (erreur)
    throw socle::ErreurFichier(fmt::format("Le dossier « {} » ne peut pas être lu : {}",
                                           socle::texte_du_chemin(modeles), erreur.message()));
}

void signaler(const DocumentLu& document) {
  std::fprintf(stderr, "Document laissé de côté, illisible : %s\n",
               socle::texte_du_chemin(document.chemin).c_str());
  // Pushes the name out before the trace is printed, so the two appear in that order.
  std::fflush(stderr);
  hote::trace::imprimer(document.erreur);
}

}  // namespace

fs::path dossier_du_mode(const Mode& mode, const std::optional<std::string>& choix,
                         const std::optional<std::string>& force) {
  const fs::path& donnees = chemins().donnees;
  // Joining with an absolute path yields that path alone, which is how a folder outside the data
  // folder is accepted.
  if (force && !force->empty()) return donnees / socle::chemin(*force);
  const fs::path dossier = donnees / (choix && !choix->empty() ? socle::chemin(*choix)
                                                               : socle::chemin(mode.connaissances));
  std::error_code erreur;
  // An existing folder is left as it is, even when empty, so documents that the user edited or
  // removed are not put back.
  if (!fs::exists(dossier, erreur)) creer_avec_les_modeles(dossier, mode);
  return dossier;
}

std::string charger_connaissances(const fs::path& chemin) {
  std::vector<std::string> blocs;
  for (const DocumentLu& document : memoire_documents().lire(chemin)) {
    if (!document.texte) {
      if (document.erreur) signaler(document);
      continue;
    }
    // `sommaire_des_documents` recognises documents by the start of this line, so both must change
    // together.
    std::string bloc = "===== Document : ";
    bloc += socle::texte_du_chemin(document.chemin.filename());
    bloc += " =====\n";
    bloc += socle::rogner(*document.texte);
    blocs.push_back(std::move(bloc));
  }
  return socle::joindre(blocs, "\n\n");
}

}  // namespace copilote
