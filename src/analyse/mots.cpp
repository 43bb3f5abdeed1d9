/*
 * Widens a text with synonyms and answers two yes-or-no questions about what was said. The
 * widening and the absent-answer test both lower-case the text, cut it into runs of letters and
 * look each run up in fixed tables, while the career test runs one pattern over the raw text. The
 * runs are views into the lower-cased copy, so that copy has to outlive them.
 */
#include "analyse/mots.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "socle/motif.hpp"
#include "socle/texte.hpp"

namespace analyse {
namespace {

// Keys are compared with whole lower-cased words, so each must be a single run of a to z and à to
// ÿ: a key with a hyphen, an apostrophe or a capital would match nothing. The lookup takes one
// step only: «panne» adds «support garantie remplacement défectueuse», and the added words are not
// looked up in turn.
constexpr std::array<std::pair<std::string_view, std::string_view>, 46> SYNONYMES{{
    {"salaire", "prétentions salariales rémunération brut annuel"},
    {"rémunération", "salaire prétentions brut"},
    {"payé", "salaire rémunération"},
    {"prix", "tarif euros coûte"},
    {"tarif", "prix euros"},
    {"coûte", "prix tarif euros"},
    {"combien", "prix euros"},
    {"cher", "prix tarif"},
    {"panne", "support garantie remplacement défectueuse"},
    {"délai", "jours semaines"},
    {"installer", "installation"},
    {"installation", "installer technicien"},
    {"stockées", "stockage conservation"},
    {"stockage", "stockées conservation"},
    {"données", "stockage hébergé rgpd"},
    {"compatible", "compatibilité"},
    {"garder", "raccordées compatibilité compatible"},
    {"nuit", "vision infrarouge"},
    {"notifications", "alertes"},
    {"asynchrone", "celery"},
    {"lent", "performance"},
    {"lentes", "performance"},
    {"performances", "performance optimiser index"},
    {"incident", "incident panne saturé"},
    {"arrêter", "résiliation résilier préavis"},
    {"résilier", "résiliation préavis"},
    {"arrête", "résiliation préavis"},
    {"engage", "engagement"},
    {"ans", "mois engagement"},
    {"magasins", "sites"},
    {"boutiques", "sites"},
    {"agences", "sites"},
    {"remise", "remises réduction"},
    {"réduction", "remise"},
    {"clients", "clients satisfaction"},
    {"contents", "satisfaction note"},
    {"satisfaits", "satisfaction note"},
    {"froid", "gel degrés protection"},
    {"hiver", "froid gel degrés protection"},
    {"gel", "froid degrés"},
    {"extérieure", "extérieur pluie étanche protection"},
    {"extérieur", "pluie étanche protection"},
    {"différence", "comparatif"},
    {"aimeriez", "cherche souhaite envie"},
    {"voudriez", "cherche souhaite envie"},
    {"connaissez", "notions maîtrise"},
}};

/// Small talk, which says nothing about what the caller wants.
constexpr std::array<std::string_view, 33> CONVERSATION{
    "accord",    "allez",    "allons",    "appel",     "appelez",  "appelle",  "bien",
    "bonjour",   "bonsoir",  "clair",     "commencer", "compris",  "entendez", "entends",
    "entendu",   "honnête",  "merci",     "minute",    "moment",   "parfait",  "plaisir",
    "présenter", "question", "questions", "rappeler",  "rappelle", "sujet",    "temps",
    "venu",      "venue",    "voilà",     "écoute",    "écoutez"};

/// The words that only say a question is coming.
constexpr std::array<std::string_view, 13> MOTS_DE_QUESTION{
    "aimerais", "aussi", "combien", "comment", "est-ce", "faites",  "pourquoi",
    "pouvez",   "quand", "quelle",  "quelles", "savoir", "voudrais"};

/// Words shorter than this say too little to deserve an absent-answer card.
constexpr std::size_t LETTRES_MINIMUM = 5;

/// The words of a lower-cased text, each with its length in letters. A letter is a to z, one
/// byte, or U+00E0 to U+00FF, two bytes beginning with 0xC3.
std::vector<std::pair<std::string_view, std::size_t>> mots_de_lettres(std::string_view texte) {
  std::vector<std::pair<std::string_view, std::size_t>> mots;
  std::size_t debut = 0;
  std::size_t lettres = 0;
  // The bound is `<=` so that one extra round past the last byte, with `taille` at 0, closes a
  // word that ends the text.
  for (std::size_t i = 0; i <= texte.size();) {
    std::size_t taille = 0;
    if (i < texte.size()) {
      const auto octet = static_cast<unsigned char>(texte[i]);
      if (octet >= 'a' && octet <= 'z') {
        taille = 1;
      } else if (octet == 0xC3 && i + 1 < texte.size() &&
                 static_cast<unsigned char>(texte[i + 1]) >= 0xA0 &&
                 static_cast<unsigned char>(texte[i + 1]) <= 0xBF) {
        taille = 2;
      }
    }
    if (taille > 0) {
      if (lettres++ == 0) debut = i;
      i += taille;
      continue;
    }
    // «l'été» gives («l», 1) and («été», 3): the second view spans five bytes but counts three
    // letters.
    if (lettres > 0) mots.emplace_back(texte.substr(debut, i - debut), lettres);
    lettres = 0;
    // One byte at a time is enough to pass other multi-byte characters: UTF-8 continuation bytes
    // run from 0x80 to 0xBF, so none passes for a letter or for 0xC3.
    ++i;
  }
  return mots;
}

template <std::size_t N>
bool parmi(const std::array<std::string_view, N>& liste, std::string_view mot) {
  return std::find(liste.begin(), liste.end(), mot) != liste.end();
}

}  // namespace

// «Le prix ?» becomes «Le prix ? tarif euros coûte»: the original keeps its capitals and
// punctuation, and only the lookup uses the lower-cased copy. A text with no known word still
// gains the one space.
std::string elargir(std::string_view texte) {
  std::string resultat(texte);
  resultat += ' ';
  bool premier = true;
  const std::string minuscule = socle::minuscules(texte);
  for (const auto& [mot, lettres] : mots_de_lettres(minuscule)) {
    const auto entree = std::find_if(SYNONYMES.begin(), SYNONYMES.end(),
                                     [&](const auto& synonyme) { return synonyme.first == mot; });
    if (entree == SYNONYMES.end()) continue;
    if (!premier) resultat += ' ';
    resultat += entree->second;
    premier = false;
  }
  return resultat;
}

// Length counts letters, not bytes: «délai» qualifies with 5, while «prêt» fails with 4 although
// it takes five bytes. One qualifying word settles the answer, and an empty text gives false.
bool merite_absence(std::string_view demande) {
  const std::string minuscule = socle::minuscules(demande);
  for (const auto& [mot, lettres] : mots_de_lettres(minuscule))
    if (lettres >= LETTRES_MINIMUM && !parmi(MOTS_DE_QUESTION, mot) && !parmi(CONVERSATION, mot))
      return true;
  return false;
}

bool sur_le_parcours(std::string_view texte) {
  // The two literals join into one pattern, hence the `|` that opens the second. It is compiled on
  // the first call and reused afterwards.
  static const socle::Motif parcours(
      R"(présente[zr]?[- ]vous|parlez[- ]moi de vous|votre parcours|ton parcours)"
      R"(|(?:dernier|actuel|précédent) (?:poste|projet|emploi)|vous faites quoi|qui êtes-vous)",
      {.sans_casse = true});
  return parcours.trouve(texte);
}

}  // namespace analyse
