#include "copilote/langue/vocabulaire.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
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

// What comes right after the start of a line, the end of a sentence, an opening quote, a colon,
// a semicolon or a Markdown cell's bar, over the marks that may follow it.
const socle::Motif& ouverture() {
  static const socle::Motif motif(R"((?:^|[.!?…:;|«“])[^\w\n]*)", {.multiligne = true});
  return motif;
}

// Every header of a table row as the readers write it, the one after the row's label included.
const socle::Motif& entete_de_rangee() {
  static const socle::Motif motif(R"((?: : | ; )([^\n:;]{1,40})(?= : ))");
  return motif;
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
};

std::unordered_set<std::string> noms_dans(std::string_view texte, const socle::Motif& bloc) {
  std::unordered_set<std::string> noms;
  for (const auto& trouve : bloc.toutes(texte))
    for (const auto& n : nom().toutes(trouve.groupe(1))) noms.emplace(n.texte());
  return noms;
}

/// Where a capitalised word is so by convention, not because it is a name: the offsets of the
/// names that open a line, a sentence or a cell, or that stand in a label or a table header.
std::unordered_set<std::size_t> places_hors_phrase(std::string_view texte) {
  std::unordered_set<std::size_t> places;
  for (const auto& trouve : ouverture().toutes(texte)) places.insert(trouve.fin());
  for (const socle::Motif* bloc : {&etiquette(), &entete_de_rangee()})
    for (const auto& trouve : bloc->toutes(texte)) {
      const std::string_view groupe = trouve.groupe(1);
      const auto decalage = static_cast<std::size_t>(groupe.data() - texte.data());
      for (const auto& n : nom().toutes(groupe)) places.insert(decalage + n.debut());
    }
  return places;
}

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

  // A capitalised word is a name only when the documents write it so inside a sentence too.
  const auto hors_phrase = places_hors_phrase(texte);
  std::vector<Terme> comptes;
  std::unordered_map<std::string_view, std::size_t> rangs;
  std::unordered_set<std::string_view> noms_dans_une_phrase;
  for (const auto& trouve : nom().toutes(texte)) {
    const std::string_view terme = trouve.texte();
    if (minuscules.count(socle::minuscules(terme))) continue;
    const auto [place, nouveau] = rangs.try_emplace(terme, comptes.size());
    if (nouveau) comptes.push_back({std::string(terme), 0});
    ++comptes[place->second].compte;
    if (!hors_phrase.count(trouve.debut()) || code_ou_sigle(terme))
      noms_dans_une_phrase.insert(terme);
  }
  std::erase_if(comptes, [&](const Terme& t) { return !noms_dans_une_phrase.count(t.texte); });
  const auto etiquettes = noms_dans(texte, etiquette());
  const auto entetes = noms_dans(texte, entete());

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
      if (longues.count(p)) comptes.push_back({p + "-", COMPTE_SERIE});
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
