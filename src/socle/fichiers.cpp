#include "socle/fichiers.hpp"

#include <atomic>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace socle {

std::filesystem::path chemin(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string texte_du_chemin(const std::filesystem::path& chemin) {
  const std::u8string ecrit = chemin.u8string();
  return std::string(ecrit.begin(), ecrit.end());
}

std::string lire_fichier(const std::filesystem::path& fichier) {
  std::ifstream entree(fichier, std::ios::binary);
  if (!entree)
    throw std::filesystem::filesystem_error("lecture impossible", fichier,
                                            std::make_error_code(std::errc::io_error));
  return std::string(std::istreambuf_iterator<char>(entree), {});
}

void remplacer_fichier(const std::filesystem::path& fichier, std::string_view contenu) {
  static std::atomic<unsigned> compteur{0};
  std::filesystem::path temporaire = fichier;
  temporaire += fmt::format(".{}.tmp", compteur++);
  {
    std::ofstream sortie(temporaire, std::ios::binary | std::ios::trunc);
    sortie.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
    sortie.flush();
    if (!sortie) {
      std::error_code ignore;
      std::filesystem::remove(temporaire, ignore);
      throw std::filesystem::filesystem_error("écriture impossible", fichier,
                                              std::make_error_code(std::errc::io_error));
    }
  }
  std::error_code erreur;
  std::filesystem::rename(temporaire, fichier, erreur);
  if (erreur) {
    std::error_code ignore;
    std::filesystem::remove(temporaire, ignore);
    throw std::filesystem::filesystem_error("remplacement impossible", fichier, erreur);
  }
}

}  // namespace socle
