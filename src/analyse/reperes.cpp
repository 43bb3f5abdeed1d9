/*
 * Shortens sentences to brief landmarks. `reperes` cuts a text into sentences and hands each to
 * `repere`, which normalises the spacing, tries the sentence as a table and otherwise keeps the
 * head of its opening clause. The cut is then repaired in a fixed order: the ellipsis, an unclosed
 * bracket, and last the missing figures, which are compared with the landmark as it stands by
 * then. A long landmark is searched through an automaton built for that one call.
 */
#include "analyse/reperes.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "analyse/chiffres.hpp"
#include "analyse/demandes.hpp"
#include "socle/motif.hpp"
#include "socle/texte.hpp"

namespace analyse {
namespace {

/// Words a table landmark keeps before "…".
constexpr std::size_t MOTS_DE_TABLEAU = 16;
/// Figures put back in brackets.
constexpr std::size_t CHIFFRES_RENDUS = 2;
/// Above this size the landmark is indexed once rather than searched for each figure.
constexpr std::size_t TAILLE_SANS_INDEX = 512;
constexpr std::string_view POINTS = "…";

/// A colon or a semicolon, or a comma before a word that opens a new clause.
const socle::Motif& limite_de_proposition() {
  // The look-ahead leaves the opening word in the next clause. White space is required after the
  // mark, so «10:30» and «3,5» stay whole.
  static const socle::Motif motif(
      R"(\s*[:;]\s+|,\s+(?=(?:et|mais|pour|avec|sans|dont|qui|ce qui)\b))");
  return motif;
}

/// `str.split(separateur)`.
std::vector<std::string_view> couper(std::string_view texte, std::string_view separateur) {
  std::vector<std::string_view> morceaux;
  std::size_t debut = 0;
  for (std::size_t trouve; (trouve = texte.find(separateur, debut)) != std::string_view::npos;
       debut = trouve + separateur.size())
    morceaux.push_back(texte.substr(debut, trouve - debut));
  // Pushed even when empty, so the result holds at least one piece and `front()` is valid in
  // `en_tableau`.
  morceaux.push_back(texte.substr(debut));
  return morceaux;
}

/// Tells whether a text holds another as a substring, in time linear in both however many
/// questions are asked: the automaton of the text's suffixes, over bytes, its arcs kept in one
/// array as a list per state.
class Facteurs {
 public:
  explicit Facteurs(std::string_view texte) {
    etats_.reserve(2 * texte.size() + 1);
    arcs_.reserve(3 * texte.size());
    etats_.push_back({});
    int dernier = 0;
    for (const char octet : texte) {
      const int nouveau = static_cast<int>(etats_.size());
      etats_.push_back({etats_[dernier].longueur + 1, -1, -1});
      int p = dernier;
      // Each suffix of the text read so far must be extendable by the new byte: the walk follows
      // the suffix links and adds the arc until a state already has one, or until it passes the
      // root.
      for (; p != -1 && arc(p, octet) < 0; p = etats_[p].lien) relier(p, octet, nouveau);
      if (p == -1) {
        etats_[nouveau].lien = 0;
      } else if (const int q = arcs_[arc(p, octet)].cible;
                 etats_[p].longueur + 1 == etats_[q].longueur) {
        // The longest string of `q` is exactly that of `p` plus this byte, so `q` can serve as the
        // suffix link unchanged.
        etats_[nouveau].lien = q;
      } else {
        // Here `q` also stands for longer strings, so it is split: the copy takes the shorter
        // ones, with the arcs and the old link of `q`. In «abb», the second «b» finds one state
        // for both «ab» and «b», and the copy takes «b».
        const int copie = static_cast<int>(etats_.size());
        etats_.push_back({etats_[p].longueur + 1, etats_[q].lien, -1});
        for (int a = etats_[q].premier; a >= 0; a = arcs_[a].suivant)
          relier(copie, arcs_[a].octet, arcs_[a].cible);
        // The index needs no test for -1: once a state has an arc for this byte, so do all the
        // states along its suffix links.
        for (int a; p != -1 && arcs_[a = arc(p, octet)].cible == q; p = etats_[p].lien)
          arcs_[a].cible = copie;
        etats_[q].lien = copie;
        etats_[nouveau].lien = copie;
      }
      dernier = nouveau;
    }
  }

  bool contient(std::string_view morceau) const {
    // Each path from the root spells a substring, so no end state has to be checked. An empty
    // piece is always found.
    int etat = 0;
    for (const char octet : morceau) {
      const int a = arc(etat, octet);
      if (a < 0) return false;
      etat = arcs_[a].cible;
    }
    return true;
  }

 private:
  struct Etat {
    int longueur = 0;
    int lien = -1;
    int premier = -1;  ///< first arc, or -1
  };
  struct Arc {
    char octet;
    int cible;
    int suivant;  ///< next arc of the same state, or -1
  };

  int arc(int etat, char octet) const {
    for (int a = etats_[etat].premier; a >= 0; a = arcs_[a].suivant)
      if (arcs_[a].octet == octet) return a;
    return -1;
  }
  void relier(int etat, char octet, int cible) {
    arcs_.push_back({octet, cible, etats_[etat].premier});
    etats_[etat].premier = static_cast<int>(arcs_.size()) - 1;
  }

  std::vector<Etat> etats_;
  std::vector<Arc> arcs_;
};

/// The first figures of the phrase that the landmark does not already hold.
std::vector<std::string_view> chiffres_manquants(std::string_view phrase,
                                                 std::string_view reperage) {
  std::vector<std::string_view> manquants;
  const std::vector<std::string_view> tous = chiffres(phrase);
  if (tous.empty()) return manquants;
  std::optional<Facteurs> index;
  if (reperage.size() > TAILLE_SANS_INDEX) index.emplace(reperage);
  for (std::string_view chiffre : tous) {
    chiffre = socle::rogner(chiffre);
    const bool present =
        index ? index->contient(chiffre) : reperage.find(chiffre) != std::string_view::npos;
    if (present) continue;
    manquants.push_back(chiffre);
    if (manquants.size() == CHIFFRES_RENDUS) break;
  }
  return manquants;
}

/// «Tarif : 30 euros ; Engagement : 12 mois» as «Tarif : 30 euros, 12 mois», when the phrase
/// reads as a table; nothing otherwise.
std::optional<std::string> en_tableau(std::string_view phrase) {
  const std::vector<std::string_view> cellules = couper(phrase, " ; ");
  const std::vector<std::string_view> tete = couper(cellules.front(), " : ");
  // A single " : " is left to the ordinary path; a table needs a second cell or a second colon.
  // «Tarifs : Base : 30 euros» has three parts and gives «Tarifs : 30 euros», without the middle
  // one.
  if (tete.size() < 2 || (tete.size() == 2 && cellules.size() < 2)) return std::nullopt;
  std::string reperage(tete.front());
  reperage += " : ";
  reperage += tete.back();
  for (std::size_t i = 1; i < cellules.size(); ++i) {
    const std::size_t deux_points = cellules[i].find(" : ");
    reperage += ", ";
    reperage +=
        deux_points == std::string_view::npos ? cellules[i] : cellules[i].substr(deux_points + 3);
  }
  const std::vector<std::string_view> mots = socle::mots(reperage);
  if (mots.size() <= MOTS_DE_TABLEAU) return reperage;
  return socle::joindre(std::span(mots).first(MOTS_DE_TABLEAU), " ") + std::string(POINTS);
}

}  // namespace

std::string repere(std::string_view phrase, std::size_t mots) {
  // Single spaces let the " ; " and " : " of `en_tableau` match whatever white space stood there.
  const std::string normale =
      std::string(socle::rogner_fin(socle::joindre(socle::mots(phrase), " "), " ."));
  if (auto tableau = en_tableau(normale)) return std::move(*tableau);

  const std::vector<std::string_view> propositions = limite_de_proposition().couper(normale);
  std::vector<std::string_view> tete = socle::mots(propositions.front());
  // A head of at most three words borrows the next clause, and the ":" between them counts towards
  // `mots`. «Livraison : sous 3 jours» thus comes back whole rather than as «Livraison».
  if (tete.size() <= 3 && propositions.size() >= 2) {
    tete.push_back(":");
    for (std::string_view mot : socle::mots(propositions[1])) tete.push_back(mot);
  }
  std::string reperage = socle::joindre(std::span(tete).first(std::min(mots, tete.size())), " ");
  if (tete.size() > mots) reperage += POINTS;

  // The cut fell inside a bracket, so everything from the last "(" goes, ellipsis included. This
  // must come before the figures are restored: those lost here can then return, and the brackets
  // added below are not counted.
  if (std::count(reperage.begin(), reperage.end(), '(') >
      std::count(reperage.begin(), reperage.end(), ')'))
    reperage.resize(
        socle::rogner_fin(std::string_view(reperage).substr(0, reperage.rfind('('))).size());

  // «La caméra filme de nuit et en couleur jusqu'à 30 mètres» is cut after nine words; its
  // ellipsis then gives way to the lost figure: «… jusqu'à (30 mètres)».
  if (const auto manquants = chiffres_manquants(normale, reperage); !manquants.empty())
    reperage = std::string(socle::rogner_fin(reperage, POINTS)) + " (" +
               socle::joindre(manquants, ", ") + ")";
  return std::string(socle::rogner_fin(reperage, " .,"));
}

std::vector<std::string> reperes(std::string_view texte, std::size_t nombre) {
  std::vector<std::string> resultat;
  for (std::string_view phrase : fin_de_phrase().couper(socle::rogner(texte))) {
    // Tested before any work, so a `nombre` of 0 gives an empty list. One-word sentences are
    // skipped without using up the count.
    if (resultat.size() >= nombre) break;
    if (socle::nombre_de_mots(phrase) >= 2) resultat.push_back(repere(phrase));
  }
  return resultat;
}

}  // namespace analyse
