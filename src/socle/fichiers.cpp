#include "socle/fichiers.hpp"

#include <fmt/format.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <system_error>

#include "socle/texte.hpp"

namespace socle {

std::filesystem::path chemin(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string texte_du_chemin(const std::filesystem::path& chemin) {
  const std::u8string ecrit = chemin.u8string();
  return std::string(ecrit.begin(), ecrit.end());
}

std::string lire_octets(const std::filesystem::path& fichier) {
  std::error_code erreur;
  if (std::filesystem::is_directory(fichier, erreur))
    throw ErreurFichier(
        fmt::format("« {} » est un dossier, pas un fichier.", texte_du_chemin(fichier)));
  std::ifstream entree(fichier, std::ios::binary);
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

void remplacer_fichier(const std::filesystem::path& fichier, std::string_view contenu) {
  static std::atomic<unsigned> compteur{0};
  std::error_code erreur;
  if (fichier.has_parent_path()) std::filesystem::create_directories(fichier.parent_path(), erreur);
  std::filesystem::path provisoire = fichier;
  provisoire += fmt::format(".{}.tmp", compteur++);
  {
    std::ofstream sortie(provisoire, std::ios::binary | std::ios::trunc);
    sortie.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
    sortie.close();
    if (!sortie) erreur = std::make_error_code(std::errc::io_error);
  }
  if (!erreur) std::filesystem::rename(provisoire, fichier, erreur);
  if (erreur) {
    std::error_code ignore;
    std::filesystem::remove(provisoire, ignore);
    throw ErreurFichier(fmt::format("Le fichier « {} » ne peut pas être écrit : {}",
                                    texte_du_chemin(fichier), erreur.message()));
  }
}

bool nom_pris(const std::filesystem::path& chemin) {
  std::error_code ignore;
  return std::filesystem::exists(std::filesystem::symlink_status(chemin, ignore));
}

}  // namespace socle
