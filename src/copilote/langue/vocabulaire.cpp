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

// A capital right after the start of a line, the end of a sentence, an opening quote, a colon,
// a semicolon or a Markdown cell's bar, over the marks that may follow it.
const socle::Motif& ouverture() {
  static const socle::Motif motif(R"((?:^|[.!?…:;|«“])[^\w\n]*(?=[A-Z]))", {.multiligne = true});
  return motif;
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
  std::vector<std::size_t> hors_phrase;
  for (const auto& trouve : ouverture().toutes(texte)) hors_phrase.push_back(trouve.fin());
  const auto noms_du_bloc = [&](std::string_view bloc, std::unordered_set<std::string_view>* noms) {
    if (bloc.empty()) return;
    const auto decalage = static_cast<std::size_t>(bloc.data() - texte.data());
    for (const auto& n : nom().toutes(bloc)) {
      hors_phrase.push_back(decalage + n.debut());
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
  std::sort(hors_phrase.begin(), hors_phrase.end());

  auto prochaine = hors_phrase.begin();
  std::vector<Terme> comptes;
  std::unordered_map<std::string_view, std::size_t> rangs;
  for (const auto& trouve : nom().toutes(texte)) {
    const std::string_view terme = trouve.texte();
    if (minuscules.count(socle::minuscules(terme))) continue;
    const auto [place, nouveau] = rangs.try_emplace(terme, comptes.size());
    if (nouveau) comptes.push_back({std::string(terme), 0, false});
    Terme& t = comptes[place->second];
    ++t.compte;
    while (prochaine != hors_phrase.end() && *prochaine < trouve.debut()) ++prochaine;
    if (!t.dans_une_phrase)
      t.dans_une_phrase =
          prochaine == hors_phrase.end() || *prochaine != trouve.debut() || code_ou_sigle(terme);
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
