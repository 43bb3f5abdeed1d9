/*
 * Keeps the vectors computed for a list of sentences on disk, so that the same list is not put
 * through the model again. `vecteurs_en_cache` derives a file name from the model constant and the
 * sentences, and tries to read that file with `lire_npy`. If the matrix is missing or does not
 * fit, the model computes it, and `garder` removes the older matrices before it writes the new one
 * through `ecrire_npy`. The files use NumPy's format with 32-bit floats. A file error costs a new
 * computation or a printed line, and the matrix is still returned.
 */
#include "copilote/rapprocheur/cache_vecteurs.hpp"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "hote/hashlib.hpp"
#include "socle/fichiers.hpp"
#include "socle/motif.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

// Floats are copied byte for byte in both directions, with no swapping, while the header announces
// little-endian values.
static_assert(std::endian::native == std::endian::little, "les vecteurs sont écrits en <f4");

constexpr std::string_view MAGIE = "\x93NUMPY";
constexpr std::size_t ALIGNEMENT = 64;

// A number too large for `size_t` leaves 0. `lire_npy` then refuses 0 columns, and accepts 0 rows
// only when no data follows.
std::size_t nombre(std::string_view texte) {
  std::size_t valeur = 0;
  std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return valeur;
}

/// Writes the matrix, every older one removed; what fails is printed and the matrix is still
/// used from memory, computed again at the next build.
void garder(const Matrice& matrice, const std::filesystem::path& fichier,
            const std::filesystem::path& cache) {
  // This also removes a file of the same name that could not be used. If the write then fails, no
  // matrix is left on disk.
  supprimer_du_cache(fichiers_du_cache(cache, "types-", ".npy"));
  try {
    socle::remplacer_fichier(fichier, ecrire_npy(matrice));
  } catch (const socle::ErreurFichier& erreur) {
    signaler_cache(erreur.what());
  }
}

}  // namespace

// A missing folder gives an empty list, and an error on the way ends the search with the files
// found so far. The length test stops prefix and suffix from sharing characters: "abc" is not
// accepted for the prefix "ab" and the suffix "bc".
std::vector<std::filesystem::path> fichiers_du_cache(const std::filesystem::path& cache,
                                                     std::string_view prefixe,
                                                     std::string_view suffixe) {
  std::vector<std::filesystem::path> fichiers;
  std::error_code erreur;
  for (std::filesystem::directory_iterator it(cache, erreur), fin; !erreur && it != fin;
       it.increment(erreur)) {
    const std::string nom = socle::texte_du_chemin(it->path().filename());
    if (nom.size() >= prefixe.size() + suffixe.size() && socle::commence_par(nom, prefixe) &&
        socle::finit_par(nom, suffixe))
      fichiers.push_back(it->path());
  }
  return fichiers;
}

// A file that is already gone counts as removed. Any other failure is printed, and the loop goes
// on to the next file.
void supprimer_du_cache(const std::vector<std::filesystem::path>& fichiers) {
  for (const std::filesystem::path& fichier : fichiers) {
    std::error_code erreur;
    std::filesystem::remove(fichier, erreur);
    if (erreur && erreur != std::errc::no_such_file_or_directory)
      signaler_cache(
          socle::echec_de_fichier("L'ancien cache", fichier, socle::Operation::supprimer, erreur));
  }
}

// The length is passed explicitly because a `string_view` need not end with a zero byte.
void signaler_cache(std::string_view phrase) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(phrase.size()), phrase.data());
}

std::string empreinte_courte(const std::string& texte) {
  return hote::hashlib::sha1_hex(texte).substr(0, 16);
}

std::string ecrire_npy(const Matrice& matrice) {
  std::string entete =
      fmt::format("{{'descr': '<f4', 'fortran_order': False, 'shape': ({}, {}), }}", matrice.lignes,
                  matrice.colonnes);
  // The magic text, two version bytes and two length bytes make 10. For a 3 by 4 matrix the header
  // text has 59 characters, so 10 + 59 + 1 for the newline is 70, rounded up to 128. That takes 58
  // spaces, and the data starts at a multiple of 64.
  const std::size_t avant = MAGIE.size() + 4;
  const std::size_t total = (avant + entete.size() + 1 + ALIGNEMENT - 1) / ALIGNEMENT * ALIGNEMENT;
  entete.append(total - avant - entete.size() - 1, ' ');
  entete += '\n';
  std::string octets(MAGIE);
  octets += '\x01';
  octets += '\x00';
  // The length counts the padding and the newline, low byte first: 118 in the example above,
  // written as 0x76 then 0x00.
  octets += static_cast<char>(entete.size() & 0xFF);
  octets += static_cast<char>(entete.size() >> 8);
  octets += entete;
  octets.append(reinterpret_cast<const char*>(matrice.valeurs.data()),
                matrice.valeurs.size() * sizeof(float));
  return octets;
}

// Input that is refused returns the matrix as it was constructed, without throwing; its fields are
// filled only after the last check. Only two-dimensional, row-ordered, little-endian 32-bit floats
// are accepted.
Matrice lire_npy(std::string_view octets) {
  static const socle::Motif descr(R"('descr'\s*:\s*'<f4')");
  static const socle::Motif ordre(R"('fortran_order'\s*:\s*False)");
  static const socle::Motif forme(R"('shape'\s*:\s*\(\s*(\d+)\s*,\s*(\d+)\s*\))");
  Matrice matrice;
  if (octets.size() < MAGIE.size() + 4 || !socle::commence_par(octets, MAGIE)) return matrice;
  const auto version = static_cast<unsigned char>(octets[MAGIE.size()]);
  std::size_t debut = MAGIE.size() + 2;
  std::size_t longueur = 0;
  if (version == 1) {
    longueur = static_cast<unsigned char>(octets[debut]) |
               static_cast<std::size_t>(static_cast<unsigned char>(octets[debut + 1])) << 8;
    debut += 2;
  } else if (version == 2 || version == 3) {
    // The first size test covers only a two-byte length; versions 2 and 3 use four bytes, so two
    // more must be present. The loop starts from the last byte because the lowest comes first.
    if (octets.size() < debut + 4) return matrice;
    for (int i = 3; i >= 0; --i)
      longueur = longueur << 8 | static_cast<unsigned char>(octets[debut + std::size_t(i)]);
    debut += 4;
  } else {
    return matrice;
  }
  if (octets.size() < debut + longueur) return matrice;
  const std::string_view entete = octets.substr(debut, longueur);
  const auto dimensions = forme.chercher(entete);
  if (!descr.trouve(entete) || !ordre.trouve(entete) || !dimensions) return matrice;
  const std::size_t lignes = nombre(dimensions->groupe(1));
  const std::size_t colonnes = nombre(dimensions->groupe(2));
  const std::string_view donnees = octets.substr(debut + longueur);
  // a damaged header may announce sizes whose product does not fit
  if (colonnes == 0 || lignes > donnees.size() / sizeof(float) / colonnes ||
      donnees.size() != lignes * colonnes * sizeof(float))
    return matrice;
  matrice.lignes = lignes;
  matrice.colonnes = colonnes;
  matrice.valeurs.resize(lignes * colonnes);
  // Copied, not read in place, because the bytes in the file's text need not be aligned for
  // floats.
  std::memcpy(matrice.valeurs.data(), donnees.data(), donnees.size());
  return matrice;
}

Matrice vecteurs_en_cache(const ModeleSens& modele, const std::vector<std::string>& phrases,
                          const std::filesystem::path& cache) {
  // The line break keeps the sentence limits in the key: "a", "bc" and "ab", "c" give different
  // texts. Order counts too, as it must, since row i belongs to sentence i.
  std::string texte(MODELE_SENS);
  for (const auto& phrase : phrases) texte += "\n" + phrase;
  const std::filesystem::path fichier =
      cache / socle::chemin(fmt::format("types-{}.npy", empreinte_courte(texte)));
  std::error_code absent;
  if (std::filesystem::is_regular_file(fichier, absent)) {
    try {
      Matrice lue = lire_npy(socle::lire_octets(fichier));
      // The name is only a shortened hash, so the number of rows is compared with the sentences
      // before the matrix is trusted.
      if (lue.lignes == phrases.size() && lue.colonnes > 0) return lue;
    } catch (const socle::ErreurFichier&) {
      // removed by another build meanwhile: computed again below
    }
  }
  Matrice calculee = modele.plonger(phrases);
  garder(calculee, fichier, cache);
  return calculee;
}

}  // namespace copilote
