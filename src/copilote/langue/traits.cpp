/*
 * Turns a text into sets of short string keys, so that two texts can be compared by the keys they
 * share. Words are taken from the normal form, then filtered and in places cut to a stem; codes
 * are sought in the text as given, because their pattern relies on capitals; quantities are sought
 * in a lower-cased copy. The broader extractors merge such sets into their own, where equal keys
 * become one.
 */
#include "copilote/langue/traits.hpp"

#include "copilote/langue/formes.hpp"
#include "copilote/textes.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

// Cutting here lets inflected forms share a key: «négociation» and «négocier» both give «négoci».
constexpr std::size_t RACINE = 6;

std::string racine(std::string_view mot) {
  return std::string(socle::debut(mot, RACINE));
}

bool que_des_chiffres(std::string_view mot) {
  if (mot.empty()) return false;
  for (const char c : mot)
    if (c < '0' || c > '9') return false;
  return true;
}

// A number made only of zeros comes back empty; `quantites` turns that into "0".
std::string_view sans_zeros(std::string_view nombre) {
  const std::size_t premier = nombre.find_first_not_of('0');
  return premier == std::string_view::npos ? std::string_view() : nombre.substr(premier);
}

}  // namespace

const ListeDeMots& mots_vides() {
  static const ListeDeMots liste(textes::MOTS_VIDES);
  return liste;
}

const socle::Motif& motif_code() {
  static const socle::Motif motif(
      R"(\b(?:[A-Z]{2,}[A-Z0-9]*|(?=[A-Za-z]*\d)(?=\d*[A-Za-z])[A-Za-z0-9]{2,})\b)");
  return motif;
}

const std::vector<std::pair<std::string_view, std::string_view>>& chiffres() {
  static const auto table = [] {
    constexpr std::string_view mots[] = {"un",  "une",  "deux", "trois", "quatre", "cinq",
                                         "six", "sept", "huit", "neuf",  "dix"};
    constexpr std::string_view nombres[] = {"1", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    std::vector<std::pair<std::string_view, std::string_view>> paires;
    for (std::size_t k = 0; k < std::size(mots); ++k) paires.emplace_back(mots[k], nombres[k]);
    return paires;
  }();
  return table;
}

const socle::Motif& motif_quantite() {
  static const socle::Motif motif = [] {
    std::string source = R"(\b(\d+|)";
    bool premier = true;
    // «un» is tried before «une», yet «une» still matches because white space must follow the
    // number.
    for (const auto& [mot, nombre] : chiffres()) {
      if (!premier) source += '|';
      source += mot;
      premier = false;
    }
    source += R"()\s+([a-zà-ÿ]{4,})|\b([a-zà-ÿ]{4,})\s*:\s*(\d+)\b)";
    return socle::Motif(source);
  }();
  return motif;
}

Traits mots_longs(std::string_view texte) {
  Traits traits;
  const std::string normal = normaliser(texte);
  for (const std::string_view mot : socle::mots(normal))
    if (socle::longueur(mot) >= 9) traits.insert(racine(mot));
  return traits;
}

Traits codes(std::string_view texte) {
  Traits traits;
  for (const auto& trouve : motif_code().toutes(texte))
    traits.insert(socle::minuscules(trouve.texte()));
  return traits;
}

Traits quantites(std::string_view texte) {
  Traits traits;
  const std::string minuscule = socle::minuscules(texte);
  for (const auto& trouve : motif_quantite().toutes(minuscule)) {
    // Groups 1 and 2 are filled by the "number noun" form, 3 and 4 by "noun : number"; the empty
    // pair tells which one matched.
    std::string_view nombre = trouve.groupe(1);
    for (const auto& [mot, chiffre] : chiffres()) {
      if (nombre != mot) continue;
      nombre = chiffre;
      break;
    }
    if (nombre.empty()) nombre = trouve.groupe(4);
    const std::string_view nom =
        socle::rogner_fin(trouve.groupe(2).empty() ? trouve.groupe(3) : trouve.groupe(2), "sx");
    if (mots_vides().contient(nom)) continue;
    const std::string_view chiffres_utiles = sans_zeros(nombre);
    std::string cle(chiffres_utiles.empty() ? std::string_view("0") : chiffres_utiles);
    cle += '#';
    // «trois semaines» gives "3#semain": the word becomes 3, the final «s» goes, then the noun is
    // cut. «budget : 5000» gives "5000#budget".
    cle += socle::debut(plat(nom), RACINE);
    traits.insert(std::move(cle));
  }
  return traits;
}

Traits mots_entiers(std::string_view texte) {
  Traits traits;
  const std::string normal = normaliser(texte);
  for (const std::string_view mot : socle::mots(normal)) {
    const bool nombre = que_des_chiffres(mot);
    const bool garde = (socle::longueur(mot) >= 4 && !mots_vides().contient(mot)) ||
                       (nombre && sans_zeros(mot).size() >= 2);
    if (garde) traits.emplace(nombre ? sans_zeros(mot) : mot);
  }
  traits.merge(codes(texte));
  traits.merge(quantites(texte));
  return traits;
}

Traits mots_distinctifs(std::string_view texte) {
  Traits traits;
  const std::string normal = normaliser(texte);
  for (const std::string_view mot : socle::mots(normal))
    if (socle::longueur(mot) >= 3 && !mots_vides().contient(mot)) traits.insert(racine(mot));
  traits.merge(codes(texte));
  return traits;
}

}  // namespace copilote
