#include "copilote/langue/vocabulaire.hpp"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "socle/motif.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

const socle::Motif& mot_minuscule() {
  static const socle::Motif motif(R"(\b[a-zà-ÿ][\w-]+)");
  return motif;
}

// A code (capitals then a digit) is tried before a capitalised word.
const socle::Motif& nom() {
  static const socle::Motif motif(R"(\b[A-Z]{1,5}\d[\w-]*\b|\b[A-Z][\w&-]{2,}\b)");
  return motif;
}

const socle::Motif& etiquette() {
  static const socle::Motif motif(R"(^([^\n:]{1,40}) : )", {.multiligne = true});
  return motif;
}

const socle::Motif& entete() {
  static const socle::Motif motif(R"( ; ([^\n:;]{1,40}) : )");
  return motif;
}

/// A period after one of these words (or after one letter, an initial) does not end the
/// sentence: «M. Dupont», «cf. Orbix».
constexpr std::string_view ABREVIATIONS[] = {"MM",  "Mme", "Mmes", "Mlle", "Mlles", "Me",
                                             "Mgr", "Dr",  "Pr",   "St",   "Ste",   "cf",
                                             "Cf",  "vs",  "réf",  "Réf",  "tél",   "Tél"};

/// The code point that ends just before `fin`, and where it starts.
std::pair<char32_t, std::size_t> precedent(std::string_view texte, std::size_t fin) {
  std::size_t debut = fin - 1;
  while (debut > 0 && (static_cast<unsigned char>(texte[debut]) & 0xC0) == 0x80) --debut;
  const std::u32string point = socle::vers_u32(texte.substr(debut, fin - debut));
  return {point.empty() ? U'\uFFFD' : point[0], debut};
}

bool fin_de_phrase(char32_t c) {
  return c == U'.' || c == U'!' || c == U'?' || c == U'…';
}

/// Whether the period at `point` closes an abbreviation or an initial.
bool apres_abreviation(std::string_view texte, std::size_t point) {
  std::size_t debut = point;
  while (debut > 0) {
    const auto [c, avant] = precedent(texte, debut);
    if (!socle::est_alnum(c)) break;
    debut = avant;
  }
  const std::string_view mot = texte.substr(debut, point - debut);
  return socle::longueur(mot) == 1 ||
         std::find(std::begin(ABREVIATIONS), std::end(ABREVIATIONS), mot) != std::end(ABREVIATIONS);
}

/// Whether the quote that opens before `debut` holds a sentence («« Merci. »»), not a name
/// («« Zorblax »»): its closing quote, on the same line, follows the end of a sentence.
bool citation_d_une_phrase(std::string_view texte, std::size_t debut) {
  for (std::size_t j = debut; j < texte.size() && texte[j] != '\n'; ++j) {
    const std::string_view reste = texte.substr(j);
    if (socle::commence_par(reste, "«") || socle::commence_par(reste, "“")) return false;
    if (!socle::commence_par(reste, "»") && !socle::commence_par(reste, "”")) continue;
    for (std::size_t k = j; k > debut;) {
      const auto [c, avant] = precedent(texte, k);
      if (!socle::est_espace(c)) return fin_de_phrase(c);
      k = avant;
    }
    return false;
  }
  return false;
}

/// Whether the capital at `debut` is one that convention gives: at the start of the text, a
/// line or a sentence, or of a cell that a semicolon opens, over the marks before it. A colon,
/// a Markdown table's bar or a quote opens no sentence: a name follows them in «Contact : Julie
/// Martin», «| Zorblax | 49 € |» or «Chez « Zorblax » on livre».
bool capitale_d_usage(std::string_view texte, std::size_t debut) {
  bool guillemet = false;
  std::size_t i = debut;
  while (i > 0) {
    const auto [c, avant] = precedent(texte, i);
    if (c == U'\n' || c == U';') return true;
    if (socle::est_mot(c) || c == U'|') break;
    if (fin_de_phrase(c)) return c != U'.' || !apres_abreviation(texte, avant);
    guillemet = guillemet || c == U'«' || c == U'“';
    i = avant;
  }
  return i == 0 || (guillemet && citation_d_une_phrase(texte, debut));
}

/// A table row's first header follows the row's label: at most 40 characters without a line
/// end, colon or semicolon, then " : ".
constexpr std::size_t LONGUEUR_ENTETE = 40;

std::string_view premier_entete(std::string_view apres_l_etiquette) {
  const std::string_view ligne = apres_l_etiquette.substr(0, apres_l_etiquette.find('\n'));
  const std::size_t fin = ligne.find(" : ");
  if (fin == 0 || fin == std::string_view::npos) return {};
  const std::string_view entete = ligne.substr(0, fin);
  if (entete.find_first_of(":;") != std::string_view::npos) return {};
  return socle::longueur(entete) <= LONGUEUR_ENTETE ? entete : std::string_view();
}

const socle::Motif& prefixe_de_code() {
  static const socle::Motif motif(R"(([A-Z]{1,5})-?\d)");
  return motif;
}

/// Code series of more than this many distinct codes become one term.
constexpr std::size_t SERIE_LONGUE = 10;
constexpr int COMPTE_SERIE = 999;

struct Terme {
  std::string texte;
  int compte = 0;
  bool dans_une_phrase = false;  ///< written so once, or a code or an acronym
};

/// A code (capitals then a digit) or an acronym (no small letter) is a name wherever it stands.
bool code_ou_sigle(std::string_view terme) {
  if (prefixe_de_code().au_debut(terme)) return true;
  for (const char32_t c : socle::vers_u32(terme))
    if (socle::est_alnum(c) && !socle::est_majuscule(c) && !(c >= U'0' && c <= U'9')) return false;
  return true;
}

std::string prefixe(std::string_view terme) {
  const auto trouve = prefixe_de_code().au_debut(terme);
  return trouve ? std::string(trouve->groupe(1)) : std::string();
}

}  // namespace

std::string vocabulaire_des_documents(std::string_view texte, std::size_t nombre) {
  std::unordered_set<std::string_view> minuscules;
  for (const auto& trouve : mot_minuscule().toutes(texte)) minuscules.insert(trouve.texte());

  // A capitalised word is a name only when the documents write it so inside a sentence too,
  // not where convention gives it its capital: where a line, a sentence or a cell opens, in a
  // label or a table header.
  std::unordered_set<std::size_t> hors_phrase;
  const auto noms_du_bloc = [&](std::string_view bloc, std::unordered_set<std::string_view>* noms) {
    if (bloc.empty()) return;
    const auto decalage = static_cast<std::size_t>(bloc.data() - texte.data());
    for (const auto& n : nom().toutes(bloc)) {
      hors_phrase.insert(decalage + n.debut());
      if (noms) noms->insert(n.texte());
    }
  };
  std::unordered_set<std::string_view> etiquettes;
  for (const auto& trouve : etiquette().toutes(texte)) {
    noms_du_bloc(trouve.groupe(1), &etiquettes);
    noms_du_bloc(premier_entete(texte.substr(trouve.fin())), nullptr);
  }
  std::unordered_set<std::string_view> entetes;
  for (const auto& trouve : entete().toutes(texte)) noms_du_bloc(trouve.groupe(1), &entetes);
  // A Markdown table's first row is its header row.
  bool dans_un_tableau = false;
  for (const std::string_view ligne : socle::lignes(texte)) {
    const bool rangee = socle::commence_par(socle::rogner_debut(ligne), "|");
    if (rangee && !dans_un_tableau) noms_du_bloc(ligne, &entetes);
    dans_un_tableau = rangee;
  }

  std::vector<Terme> comptes;
  std::unordered_map<std::string_view, std::size_t> rangs;
  for (const auto& trouve : nom().toutes(texte)) {
    const std::string_view terme = trouve.texte();
    if (minuscules.count(socle::minuscules(terme))) continue;
    const auto [place, nouveau] = rangs.try_emplace(terme, comptes.size());
    if (nouveau) comptes.push_back({std::string(terme), 0, false});
    Terme& t = comptes[place->second];
    ++t.compte;
    if (!t.dans_une_phrase)
      t.dans_une_phrase = code_ou_sigle(terme) || (!hors_phrase.count(trouve.debut()) &&
                                                   !capitale_d_usage(texte, trouve.debut()));
  }
  std::erase_if(comptes, [](const Terme& t) { return !t.dans_une_phrase; });

  std::unordered_map<std::string, std::size_t> series;
  std::vector<std::string> ordre_des_series;
  for (const auto& terme : comptes) {
    const std::string p = prefixe(terme.texte);
    if (p.empty()) continue;
    if (series[p]++ == 0) ordre_des_series.push_back(p);
  }
  std::unordered_set<std::string> longues;
  for (const auto& p : ordre_des_series)
    if (series[p] > SERIE_LONGUE) longues.insert(p);
  if (!longues.empty()) {
    std::erase_if(comptes, [&](const Terme& t) {
      const std::string p = prefixe(t.texte);
      return !p.empty() && longues.count(p);
    });
    for (const auto& p : ordre_des_series)
      if (longues.count(p)) comptes.push_back({p + "-", COMPTE_SERIE, true});
  }

  const auto cle = [&](const Terme& t) {
    const bool ordinaire = !etiquettes.count(t.texte) && !socle::finit_par(t.texte, "-");
    return std::tuple(ordinaire, entetes.count(t.texte) > 0, -t.compte);
  };
  std::stable_sort(comptes.begin(), comptes.end(),
                   [&](const Terme& x, const Terme& y) { return cle(x) < cle(y); });

  std::string resultat;
  for (std::size_t k = 0; k < comptes.size() && k < nombre; ++k) {
    if (k > 0) resultat += ", ";
    resultat += comptes[k].texte;
  }
  return resultat;
}

}  // namespace copilote
