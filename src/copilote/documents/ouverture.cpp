/*
 * Opens a file in the browser or with the desktop's default program. ouvrir_fichier chooses by
 * suffix and by whether the browser's file exists; for the browser it makes the path absolute and
 * has adresse_fichier turn it into a file address, while the desktop gets the path as it was
 * given.
 */
#include "copilote/documents/ouverture.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include "copilote/chemins.hpp"
#include "hote/processus.hpp"
#include "plateforme/bureau.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::array<std::string_view, 3> SUFFIXES_NAVIGATEUR = {".pdf", ".md", ".txt"};

bool lettre_ascii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void ajouter_encode(std::string& sortie, std::string_view partie) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (char c : partie) {
    // Unsigned, because a negative char would give an index outside HEX. The two bytes of "é", C3
    // and A9, come out as "%C3%A9", and a space as "%20".
    const auto octet = static_cast<unsigned char>(c);
    if (c == '\\') c = '/';
    if (lettre_ascii(c) || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-' || c == '~' ||
        c == '/') {
      sortie += c;
    } else {
      sortie += '%';
      sortie += HEX[octet >> 4];
      sortie += HEX[octet & 0x0F];
    }
  }
}

bool separateur(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

std::string adresse_fichier(std::string_view chemin) {
  // The long-path form in which the system may give a resolved path back.
  std::string reseau;
  // Tested before the shorter prefix, which would match it too. "\\?\UNC\srv\part" becomes
  // "\\srv\part"; reseau is declared outside the branch because chemin then points into it.
  if (socle::commence_par(chemin, R"(\\?\UNC\)")) {
    reseau = "\\\\" + std::string(chemin.substr(8));
    chemin = reseau;
  } else if (socle::commence_par(chemin, R"(\\?\)")) {
    chemin.remove_prefix(4);
  }
  std::string adresse = "file:";
  if (chemin.size() >= 2 && lettre_ascii(chemin[0]) && chemin[1] == ':') {
    adresse += "///";
    adresse += chemin.substr(0, 2);
    ajouter_encode(adresse, chemin.substr(2));
  } else if (chemin.size() >= 2 && separateur(chemin[0]) && separateur(chemin[1])) {
    // A network path: the server is the address's host, the share begins its path.
    const std::string_view reste = chemin.substr(2);
    // npos is the largest value, so the minimum is the first separator present, of either kind.
    // With none, the whole rest is the server and no path follows.
    const std::size_t fin_serveur = std::min(reste.find('/'), reste.find('\\'));
    adresse += "//";
    adresse += reste.substr(0, fin_serveur);
    if (fin_serveur != std::string_view::npos) ajouter_encode(adresse, reste.substr(fin_serveur));
  } else {
    adresse += "//";
    ajouter_encode(adresse, chemin);
  }
  return adresse;
}

void ouvrir_fichier(const std::filesystem::path& fichier) {
  const std::string suffixe = socle::minuscules(socle::texte_du_chemin(fichier.extension()));
  std::error_code erreur;
  if (std::find(SUFFIXES_NAVIGATEUR.begin(), SUFFIXES_NAVIGATEUR.end(), suffixe) !=
          SUFFIXES_NAVIGATEUR.end() &&
      std::filesystem::exists(chemins().brave, erreur)) {
    // Resolves links where it can; if that fails, the plain absolute path is used, and an error in
    // making that one is thrown.
    std::filesystem::path complet =
        std::filesystem::weakly_canonical(std::filesystem::absolute(fichier, erreur), erreur);
    if (erreur) complet = std::filesystem::absolute(fichier);
    hote::processus::lancer_detache({socle::texte_du_chemin(chemins().brave),
                                     adresse_fichier(socle::texte_du_chemin(complet))});
    return;
  }
  plateforme::ouvrir(socle::texte_du_chemin(fichier));
}

}  // namespace copilote
