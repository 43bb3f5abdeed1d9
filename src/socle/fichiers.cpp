#include "socle/fichiers.hpp"

namespace socle {

std::filesystem::path chemin(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string texte_du_chemin(const std::filesystem::path& chemin) {
  const std::u8string ecrit = chemin.u8string();
  return std::string(ecrit.begin(), ecrit.end());
}

}  // namespace socle
