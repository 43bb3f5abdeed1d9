/*
 * Appends finished lines to journal files and rewrites the mode in their header, under one lock
 * that covers both the look at the file and the write that depends on it. The two appending
 * functions differ on a missing file: one creates it with a header, the other refuses. The mode
 * change reads the whole file, rebuilds its first line in memory and replaces the file, so a line
 * appended in between would be lost without that lock.
 */
#include "copilote/journal/ecriture.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "copilote/journal/grammaire.hpp"
#include "copilote/modes.hpp"
#include "socle/fichiers.hpp"
#include "socle/motif.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

// One mutex serves all journals, whatever their path. It is not recursive, so the helpers below
// must not take it again.
std::mutex& verrou_des_journaux() {
  static std::mutex verrou;
  return verrou;
}

// The match begins at the space before the dot, so replacing it removes the separator along with
// the usage part.
const socle::Motif& motif_usage_en_fin() {
  static const socle::Motif motif(R"( · usage=\w+ ===$)");
  return motif;
}

constexpr std::string_view FERMETURE = " ===";

bool existe(const std::filesystem::path& journal) {
  std::error_code erreur;
  return std::filesystem::exists(journal, erreur);
}

/// Whether the journal has no line yet: not there, or left empty.
bool sans_ligne(const std::filesystem::path& journal) {
  std::error_code erreur;
  const auto taille = std::filesystem::file_size(journal, erreur);
  // A size that cannot be read on a file that exists counts as "has lines": no second header is
  // then written into it.
  return erreur ? !existe(journal) : taille == 0;
}

/// Appends the lines, each with the system's line end, all or none of them; the caller holds
/// the journals' lock.
void ajouter(const std::filesystem::path& journal, std::initializer_list<std::string_view> lignes) {
  std::string bloc;
  for (const std::string_view ligne : lignes) {
    bloc += ligne;
    bloc += '\n';
  }
  // The block is complete before this single call, so a header and its first line go out together.
  socle::ajouter_au_fichier(journal, socle::fins_de_ligne_du_systeme(std::move(bloc)),
                            "Le journal");
}

}  // namespace

void ajouter_au_journal(const std::filesystem::path& journal, std::string_view ligne,
                        std::string_view libelle, std::string_view mode,
                        const socle::DateLocale& maintenant) {
  // Taken before the emptiness test: two threads writing the first line could otherwise both add a
  // header.
  std::lock_guard garde(verrou_des_journaux());
  if (!sans_ligne(journal)) {
    ajouter(journal, {ligne});
    return;
  }
  const std::string date =
      fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", maintenant.jour, maintenant.mois,
                  maintenant.annee, maintenant.heure, maintenant.minute, maintenant.seconde);
  ajouter(journal, {entete_journal(libelle, date, mode), ligne});
}

bool prolonger_journal(const std::filesystem::path& journal, std::string_view ligne) {
  std::lock_guard garde(verrou_des_journaux());
  if (!existe(journal)) return false;
  ajouter(journal, {ligne});
  return true;
}

void changer_mode_du_journal(const std::filesystem::path& journal, std::string_view mode) {
  // Checked before the lock and the reading, so an unknown key leaves the file untouched. The
  // qualified name is needed because the parameter hides the function.
  if (copilote::mode(mode) == nullptr)
    throw std::invalid_argument(fmt::format("Mode inconnu : « {} ».", mode));
  std::lock_guard garde(verrou_des_journaux());
  // Owns the bytes that the line views below point into, so it must stay unchanged until the end.
  const std::string octets = socle::lire_octets(journal);
  const std::vector<std::string_view> lignes = lignes_du_journal(octets);
  if (lignes.empty()) return;
  const std::string_view ligne = lignes.front();
  const std::string premiere = socle::utf8_tolerant(ligne);
  if (!est_entete(premiere)) return;

  // A header ending in " · usage=abc ===" now ends in " ===", like one that had no usage part;
  // both then take the same path.
  std::string entete = motif_usage_en_fin().remplacer(socle::rogner_fin(premiere), FERMETURE);
  if (!socle::finit_par(entete, FERMETURE)) return;
  entete.resize(entete.size() - FERMETURE.size());
  entete += fmt::format(" · usage={}{}", mode, FERMETURE);

  // Measured on the raw line, since tolerant decoding may change the length. The line end stays
  // with the bytes kept.
  const std::size_t fin_entete = ligne.size();
  if (entete == octets.substr(0, fin_entete)) return;
  socle::remplacer_fichier(journal, entete + octets.substr(fin_entete));
}

}  // namespace copilote
