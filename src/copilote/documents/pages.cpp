/*
 * Gives the pages of a PDF as "data:" addresses of PNG images, rendering only those the cache
 * cannot supply. A JSON record beside the images tells which file each was made from; a page is
 * reused only while that source is the same and its image is still there. pages_pdf holds the
 * pdfium lock from opening the document to writing the record. Images are written before the
 * record, so one left without an entry is simply rendered again.
 */
#include "copilote/documents/pages.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <set>
#include <string>
#include <system_error>

#include "copilote/chemins.hpp"
#include "hote/pdfium.hpp"
#include "socle/fichiers.hpp"
#include "socle/json.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

constexpr double ECHELLE = 2.0;
constexpr std::string_view NOM_INDEX = "pages.json";
constexpr std::string_view DEBUT_ADRESSE = "data:image/png;base64,";

std::string base64(std::string_view octets) {
  static constexpr char ALPHABET[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string sortie;
  // Four characters for every three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
  sortie.reserve((octets.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round on an input shorter than two bytes.
  for (; i + 2 < octets.size(); i += 3) {
    // Three bytes are joined into one 24-bit number; the unsigned casts keep bytes from 0x80 up
    // from spreading their sign over the higher bits.
    const std::uint32_t n =
        static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i])) << 16 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i + 1])) << 8 |
        static_cast<unsigned char>(octets[i + 2]);
    // Cuts the number into four groups of six bits, highest first: "Man" is 0x4D616E, the groups
    // 19, 22, 5 and 46, hence "TWFu".
    for (int decalage : {18, 12, 6, 0}) sortie += ALPHABET[(n >> decalage) & 0x3F];
  }
  // One or two bytes are left over, and "=" fills the group up to four characters: "M" gives
  // "TQ==", "Ma" gives "TWE=".
  if (const std::size_t reste = octets.size() - i; reste > 0) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i])) << 16;
    if (reste == 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i + 1])) << 8;
    sortie += ALPHABET[(n >> 18) & 0x3F];
    sortie += ALPHABET[(n >> 12) & 0x3F];
    sortie += reste == 2 ? ALPHABET[(n >> 6) & 0x3F] : '=';
    sortie += '=';
  }
  return sortie;
}

/// Which file an image was made from: its path, size and modification time.
socle::Json source_de(const fs::path& fichier) {
  std::error_code erreur;
  // The resolved path makes one file match its record however the caller wrote it. It also tells
  // apart two files with the same stem in different folders, whose images share the same names.
  fs::path complet = fs::weakly_canonical(fs::absolute(fichier, erreur), erreur);
  if (erreur) complet = fichier;
  const std::uintmax_t taille = fs::file_size(fichier, erreur);
  const auto date = fs::last_write_time(fichier, erreur);
  return socle::Json{
      {"chemin", socle::texte_du_chemin(complet)},
      {"taille", erreur ? 0 : taille},
      {"date", erreur ? 0 : static_cast<std::int64_t>(date.time_since_epoch().count())}};
}

/// The record of the images' sources; a missing or unreadable record knows no image.
socle::Json lire_index(const fs::path& chemin) {
  std::error_code erreur;
  if (!fs::exists(chemin, erreur)) return socle::Json::object();
  try {
    // A record that does not parse, or whose top level is not an object, counts as empty: the cost
    // is rendering the pages again, not a failure.
    socle::Json index = socle::lire_json(socle::lire_texte(chemin));
    if (index.is_object()) return index;
  } catch (const std::exception&) {
  }
  return socle::Json::object();
}

// Keyed by the lower-cased image name: an entry stays while an image of that name, in any
// case, is still in the cache.
void ecrire_index(const fs::path& cache, socle::Json index) {
  std::set<std::string, std::less<>> presentes;
  std::error_code erreur;
  // If the listing stops early, the names not reached lose their entries, and those pages are
  // rendered afresh when next asked for.
  for (fs::directory_iterator entree(cache, erreur), fin; !erreur && entree != fin;
       entree.increment(erreur))
    presentes.insert(socle::minuscules(socle::texte_du_chemin(entree->path().filename())));
  socle::Json garde = socle::Json::object();
  for (const auto& [cle, source] : index.items())
    if (presentes.contains(cle)) garde[cle] = source;
  socle::remplacer_fichier(cache / NOM_INDEX,
                           socle::ecrire_json(garde, {.retrait = 1, .ascii = false}));
}

}  // namespace

std::vector<std::string> pages_pdf(const fs::path& fichier) {
  const fs::path& cache = chemins().cache;
  std::error_code erreur;
  // Makes only the last folder of the path, so its parent must exist; a cache folder already there
  // is no error.
  fs::create_directory(cache, erreur);
  if (erreur)
    throw socle::ErreurFichier(fmt::format("Le dossier « {} » ne peut pas être créé : {}",
                                           socle::texte_du_chemin(cache), erreur.message()));

  // The images and their record change only in step with rendering.
  const hote::pdfium::Verrou verrou;
  // Declared after the lock and therefore destroyed before it, so the document is closed while the
  // lock is still held.
  const hote::pdfium::Document document(fichier);
  const std::size_t pages = document.pages();
  const socle::Json source = source_de(fichier);
  const std::string tronc = socle::texte_du_chemin(fichier.stem());
  socle::Json index = lire_index(cache / NOM_INDEX);
  bool rendue = false;
  std::vector<std::string> adresses;
  adresses.reserve(pages);
  try {
    for (std::size_t i = 0; i < pages; ++i) {
      // Names count pages from 1, while rendre_png counts from 0: the first page of "cours.pdf" is
      // "cours-1.png".
      const std::string nom = fmt::format("{}-{}.png", tronc, i + 1);
      const fs::path image = cache / socle::chemin(nom);
      // Windows finds «CV-1.png» under «cv-1.png»: both names share one record.
      const std::string cle = socle::minuscules(nom);
      std::string png;
      // All three must hold: an entry for the name, the same path, size and date, and the image
      // still on disk. A PDF saved again fails the second and has its pages rendered anew.
      if (index.contains(cle) && index[cle] == source && fs::exists(image, erreur)) {
        png = socle::lire_octets(image);
      } else {
        png = document.rendre_png(i, ECHELLE);
        // The image is replaced before its entry is set, so a failed write leaves no entry
        // claiming the new source.
        socle::remplacer_fichier(image, png);
        index[cle] = source;
        rendue = true;
      }
      adresses.push_back(std::string(DEBUT_ADRESSE) + base64(png));
    }
  } catch (...) {
    // The pages rendered so far are kept for the next call; the first failure is the one told.
    if (rendue) try {
        // index is moved from here, which is harmless since the handler ends by throwing. An error
        // in writing the record is dropped so that it does not hide the first one.
        ecrire_index(cache, std::move(index));
      } catch (const std::exception&) {
      }
    throw;
  }
  // Nothing is written when every page came from the cache. Here, unlike in the handler above, a
  // failure to write the record reaches the caller.
  if (rendue) ecrire_index(cache, std::move(index));
  return adresses;
}

}  // namespace copilote
