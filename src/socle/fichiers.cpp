/*
 * Reads, replaces and appends to files, and turns failures into French sentences. Both writers use
 * `ecrire_dans`, which returns the system's cause as an error code; they undo what was begun, then
 * throw `ErreurFichier` with the sentence built by `echec_de_fichier`. Reading goes through
 * `lire_octets`, on which `lire_texte` adds UTF-8 repair and line ends. Replacement writes a
 * numbered copy beside the target and renames it; `retirer_les_provisoires` recognises such copies
 * by the same naming, so the two must change together.
 */
#include "socle/fichiers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "socle/texte.hpp"

namespace socle {

// Going through `char8_t` tells the path that the bytes are UTF-8; a plain string would be read in
// the system's narrow encoding.
std::filesystem::path chemin(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string texte_du_chemin(const std::filesystem::path& chemin) {
  const std::u8string ecrit = chemin.u8string();
  return std::string(ecrit.begin(), ecrit.end());
}

std::string cause_en_francais(std::error_code erreur) {
  using enum std::errc;
  struct Cause {
    std::errc condition;
    const char* texte;
  };
  static constexpr Cause CAUSES[] = {
      {no_such_file_or_directory, "aucun fichier ni dossier ne porte ce nom"},
      {file_exists, "un fichier ou un dossier porte déjà ce nom"},
      {not_a_directory, "un élément du chemin est un fichier, pas un dossier"},
      {is_a_directory, "c'est un dossier, pas un fichier"},
      {permission_denied, "accès refusé"},
      {operation_not_permitted, "accès refusé"},
      {read_only_file_system, "le disque est en lecture seule"},
      {no_space_on_device, "le disque est plein"},
      {file_too_large, "le fichier est trop gros"},
      {filename_too_long, "le chemin est trop long"},
      {invalid_argument, "le nom n'est pas valide"},
      {device_or_resource_busy, "il est utilisé par un autre programme"},
      {text_file_busy, "il est utilisé par un autre programme"},
      {directory_not_empty, "le dossier n'est pas vide"},
      {cross_device_link, "la destination est sur un autre disque"},
      {too_many_symbolic_link_levels, "trop de liens symboliques se suivent"},
      {too_many_files_open, "trop de fichiers sont ouverts"},
      {too_many_files_open_in_system, "trop de fichiers sont ouverts"},
      {not_enough_memory, "la mémoire manque"},
      {io_error, "la lecture ou l'écriture sur le disque a échoué"},
      {no_such_device, "le disque n'est plus là"},
  };
  // Comparing with a `std::errc` goes through the category's mapping, so a native Windows code can
  // match as well as an errno value.
  for (const Cause& cause : CAUSES)
    if (erreur == cause.condition) return cause.texte;
  return fmt::format("erreur du système n° {}", erreur.value());
}

std::string echec_de_fichier(std::string_view quoi, const std::filesystem::path& chemin,
                             Operation operation, std::error_code erreur) {
  // Indexed by `Operation`, so the order must be that of the enum: `ecrire` is 3 and gives « écrit
  // ».
  static constexpr const char* PARTICIPES[] = {"créé",    "ouvert",   "lu",    "écrit",
                                               "renommé", "supprimé", "copié", "déplacé"};
  return fmt::format("{} « {} » ne peut pas être {} : {}.", quoi, texte_du_chemin(chemin),
                     PARTICIPES[static_cast<int>(operation)], cause_en_francais(erreur));
}

std::string lire_octets(const std::filesystem::path& fichier) {
  std::error_code erreur;
  // Tested first because on Linux a stream can open a folder and fails only when it reads.
  if (std::filesystem::is_directory(fichier, erreur))
    throw ErreurFichier(
        fmt::format("« {} » est un dossier, pas un fichier.", texte_du_chemin(fichier)));
  std::ifstream entree(fichier, std::ios::binary);
  // Absent only if the system says so without error; otherwise the failure falls to the next
  // message.
  if (!entree && !std::filesystem::exists(fichier, erreur) && !erreur)
    throw ErreurFichierAbsent(
        fmt::format("Le fichier « {} » n'existe pas.", texte_du_chemin(fichier)));
  if (!entree)
    throw ErreurFichier(
        fmt::format("Le fichier « {} » ne peut pas être ouvert.", texte_du_chemin(fichier)));
  // One read of the whole file; whatever it holds beyond its announced size is read after.
  std::string octets;
  std::error_code taille_inconnue;
  const auto taille = std::filesystem::file_size(fichier, taille_inconnue);
  if (!taille_inconnue) {
    octets.resize(static_cast<std::size_t>(taille));
    // A file shorter than announced sets the end and fail flags: the text is cut to what came, and
    // the flags are cleared so that the append can go on. With 100 bytes announced and 120 held,
    // 100 come here and 20 there; a size of 0, as /proc files give, leaves all to the append.
    entree.read(octets.data(), static_cast<std::streamsize>(octets.size()));
    octets.resize(static_cast<std::size_t>(entree.gcount()));
    if (!entree.bad()) entree.clear();
  }
  octets.append(std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>());
  if (entree.bad())
    throw ErreurFichier(
        fmt::format("Le fichier « {} » ne peut pas être lu.", texte_du_chemin(fichier)));
  return octets;
}

std::string lire_texte(const std::filesystem::path& fichier) {
  std::string texte = utf8_tolerant(lire_octets(fichier));
  std::size_t retour = texte.find('\r');
  if (retour == std::string::npos) return texte;
  std::string sortie;
  sortie.reserve(texte.size());
  std::size_t debut = 0;
  // With a CR LF b CR c, the first CR is at 1 and the LF after it is skipped, so the next search
  // starts at 3; the CR at 4 gives the second LF, and c is appended after the loop.
  for (; retour != std::string::npos; retour = texte.find('\r', debut)) {
    sortie.append(texte, debut, retour - debut);
    sortie += '\n';
    debut = retour + 1;
    if (debut < texte.size() && texte[debut] == '\n') ++debut;
  }
  sortie.append(texte, debut);
  return sortie;
}

std::string fins_de_ligne_du_systeme(std::string texte) {
#ifdef _WIN32
  std::string converti;
  converti.reserve(texte.size());
  for (char c : texte) c == '\n' ? converti += "\r\n" : converti += c;
  return converti;
#else
  return texte;
#endif
}

namespace {

std::error_code cause_du_systeme() {
  // EIO stands in when errno was left at 0, since a zero code would read as success.
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

std::FILE* ouvrir_pour_ecrire(const std::filesystem::path& fichier, bool a_la_fin) {
#ifdef _WIN32
  return _wfopen(fichier.c_str(), a_la_fin ? L"ab" : L"wb");
#else
  return std::fopen(fichier.c_str(), a_la_fin ? "ab" : "wb");
#endif
}

/// Writes `contenu` into the file, after what it holds or in its place; the system's own cause
/// when that fails (a stream would only say that it failed).
std::error_code ecrire_dans(const std::filesystem::path& fichier, std::string_view contenu,
                            bool a_la_fin) {
  // Cleared so that `cause_du_systeme` cannot pick up the errno of an earlier call.
  errno = 0;
  std::FILE* sortie = ouvrir_pour_ecrire(fichier, a_la_fin);
  if (sortie == nullptr) return cause_du_systeme();
  std::error_code erreur;
  // The flush brings out a write error that buffering would hide, such as a full disk.
  if (std::fwrite(contenu.data(), 1, contenu.size(), sortie) != contenu.size() ||
      std::fflush(sortie) != 0)
    erreur = cause_du_systeme();
  if (std::fclose(sortie) != 0 && !erreur) erreur = cause_du_systeme();
  return erreur;
}

constexpr std::string_view PROVISOIRE = ".tmp";

}  // namespace

void remplacer_fichier(const std::filesystem::path& fichier, std::string_view contenu) {
  // Shared by all threads, so two replacements at once in this process write different copies:
  // `a.txt.0.tmp`, then `a.txt.1.tmp`.
  static std::atomic<unsigned> compteur{0};
  std::error_code erreur;
  if (fichier.has_parent_path()) std::filesystem::create_directories(fichier.parent_path(), erreur);
  std::filesystem::path provisoire = fichier;
  provisoire += fmt::format(".{}{}", compteur++, PROVISOIRE);
  // The first cause is kept: a folder that could not be made (a parent that is a file, access
  // refused), then the file that does not open or cannot be written.
  if (!erreur) erreur = ecrire_dans(provisoire, contenu, false);
  if (!erreur) std::filesystem::rename(provisoire, fichier, erreur);
  if (erreur) {
    std::error_code ignore;
    std::filesystem::remove(provisoire, ignore);
    throw ErreurFichier(echec_de_fichier("Le fichier", fichier, Operation::ecrire, erreur));
  }
}

void ajouter_au_fichier(const std::filesystem::path& fichier, std::string_view contenu,
                        std::string_view quoi) {
  std::error_code erreur;
  const bool existait = std::filesystem::exists(fichier, erreur);
  std::uintmax_t taille = 0;
  // Taken before the write, as the length to cut back to: 25 bytes gone in after 100 leave 125,
  // and the resize returns to 100.
  if (existait && !erreur) taille = std::filesystem::file_size(fichier, erreur);
  if (!erreur) erreur = ecrire_dans(fichier, contenu, true);
  if (erreur) {
    // What part of it went in is taken back: the next append must not be glued onto half a
    // line, nor a new file be left without its beginning.
    std::error_code ignore;
    if (!existait)
      std::filesystem::remove(fichier, ignore);
    else
      std::filesystem::resize_file(fichier, taille, ignore);
    throw ErreurFichier(echec_de_fichier(quoi, fichier, Operation::ecrire, erreur));
  }
}

void retirer_les_provisoires(const std::filesystem::path& fichier) {
  const std::string prefixe = texte_du_chemin(fichier.filename()) + ".";
  const auto chiffre = [](char c) { return c >= '0' && c <= '9'; };
  std::error_code erreur;
  for (const auto& entree : std::filesystem::directory_iterator(fichier.parent_path(), erreur)) {
    const std::string nom = texte_du_chemin(entree.path().filename());
    if (!nom.starts_with(prefixe) || !nom.ends_with(PROVISOIRE)) continue;
    // `a.txt.12.tmp` leaves `12`. In `a.txt.tmp` prefix and suffix share a dot: the length wraps
    // below zero, `substr` stops at the end and gives `tmp`, which the digit test refuses.
    const std::string_view numero = std::string_view(nom).substr(
        prefixe.size(), nom.size() - prefixe.size() - PROVISOIRE.size());
    if (numero.empty() || !std::ranges::all_of(numero, chiffre)) continue;
    std::error_code ignore;
    std::filesystem::remove(entree.path(), ignore);
  }
}

bool nom_pris(const std::filesystem::path& chemin) {
  std::error_code ignore;
  // `symlink_status` looks at the link and not its target; on an error it gives a status that
  // `exists` counts as false.
  return std::filesystem::exists(std::filesystem::symlink_status(chemin, ignore));
}

}  // namespace socle
