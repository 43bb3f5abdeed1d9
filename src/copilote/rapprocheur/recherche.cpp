/*
 * Compares a query vector with the rows of an index by cosine, adds bonuses for shared words to
 * rank the results, and, except in `extraits`, accepts them by thresholds that loosen when words
 * agree. `repondre` chains the searches: `meilleure` over the prepared answers first, then
 * `phrases` and `type`, merged into one card. `passage`, `extraits` and `question_de_grille` stand
 * alone. Bonuses serve the ranking; the acceptance thresholds read the bare cosine, which is also
 * what a returned score holds, rounded to two decimals.
 */
#include "copilote/rapprocheur/recherche.hpp"

#include <algorithm>
#include <functional>
#include <numeric>

#include "analyse/mots.hpp"
#include "analyse/reperes.hpp"
#include "socle/arrondi.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

// Prepared answers.
constexpr double SEUIL_INTENTION = 0.4;
constexpr double SEUIL_FICHE = 0.78;
constexpr double ECART_FICHE = 0.04;
constexpr double SEUIL_FICHE_NETTE = 0.7;
constexpr double ECART_FICHE_NET = 0.14;
// Passages.
constexpr double SEUIL_PASSAGE_SEUL = 0.5;
// Reached only with at least one shared word that is not common; the next one needs a long word
// that a single passage holds.
constexpr double SEUIL_PASSAGE = 0.3;
constexpr double SEUIL_PASSAGE_MOT_UNIQUE = 0.15;
// Document sentences.
constexpr double SEUIL_PHRASE_SEULE = 0.55;
constexpr double SEUIL_PHRASE = 0.4;
// With a rare word in common, any cosine that is not negative will do.
constexpr double SEUIL_PHRASE_MOT_RARE = 0.0;
constexpr double ECART_PHRASES = 0.08;
constexpr std::size_t CANDIDATS_PHRASES = 6;
// A titled section of at most this many sentences is given whole once the retained sentences all
// fall in it.
constexpr std::size_t SECTION_ENTIERE = 5;
// Pack answers.
constexpr double SEUIL_TYPE = 0.7;
// Lead over the second pack answer, required at every score. From `SEUIL_TYPE_SEUL` on, no shared
// word is needed as well.
constexpr double ECART_TYPE = 0.03;
constexpr double SEUIL_TYPE_SEUL = 0.85;
// Interview grid.
constexpr double SEUIL_GRILLE = 0.78;
constexpr double SEUIL_GRILLE_MOT = 0.4;

// Below this value, a card's score can neither meet either lead rule nor change its outcome
// as a runner-up: each rule's threshold minus its lead is above it. A card that shares an
// intent of the text counts from the lower intent threshold on.
constexpr double PLANCHER_FICHE =
    std::min(SEUIL_FICHE - ECART_FICHE, SEUIL_FICHE_NETTE - ECART_FICHE_NET);
// The floor is min(0.74, 0.56) = 0.56. Sharing an intent must lower a card's floor, here to 0.4:
// were it to raise it, the lead rules could read a mere bound where they need an exact score.
static_assert(SEUIL_INTENTION <= PLANCHER_FICHE);

/// The best cosine of each record over the rows it owns; -1 for a record without a row. Exact
/// for every record whose cosine may reach its floor (`planchers`, one per record, none:
/// exact everywhere); below it, a value under that floor.
std::vector<double> par_proprietaire(const Matrice& vecteurs,
                                     const std::vector<std::size_t>& proprietaires,
                                     std::size_t nombre, std::span<const float> v,
                                     const std::vector<double>& planchers = {}) {
  // -1 is the lowest cosine, so any row replaces it or equals it.
  std::vector<double> meilleurs(nombre, -1.0);
  std::vector<double> cosinus;
  if (planchers.empty()) {
    cosinus = vecteurs.produit(v);
  } else {
    cosinus = std::move(vecteurs.encadrer(v).haut);
    // A row whose upper bound is under its record's floor cannot reach that floor and keeps the
    // bound. With a floor of 0.56, a bound of 0.50 stays as it is and a bound of 0.60 is replaced
    // by the exact cosine. An exact value at the floor or above then wins the maximum below over
    // any bound left in place.
    for (std::size_t k = 0; k < cosinus.size(); ++k)
      if (cosinus[k] >= planchers[proprietaires[k]]) cosinus[k] = vecteurs.cosinus(k, v);
  }
  for (std::size_t k = 0; k < cosinus.size(); ++k) {
    double& m = meilleurs[proprietaires[k]];
    m = std::max(m, cosinus[k]);
  }
  return meilleurs;
}

/// The index of the largest value, the lowest on ties.
std::size_t premier_indice(const std::vector<double>& valeurs) {
  // An empty list gives 0 too, which is no valid index: the queries return early when they have no
  // record.
  std::size_t meilleur = 0;
  for (std::size_t i = 1; i < valeurs.size(); ++i)
    if (valeurs[i] > valeurs[meilleur]) meilleur = i;
  return meilleur;
}

/// The best value and the second one (0 when there is a single value).
std::pair<std::size_t, double> tete(const std::vector<double>& valeurs) {
  const std::size_t meilleur = premier_indice(valeurs);
  // -2 is under any cosine, so the first rival replaces it. For a lone value the second is 0, and
  // its lead is its own score.
  double second = valeurs.size() > 1 ? -2.0 : 0.0;
  for (std::size_t i = 0; i < valeurs.size(); ++i)
    if (i != meilleur) second = std::max(second, valeurs[i]);
  return {meilleur, second};
}

bool partagent(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const auto& x : a)
    if (std::find(b.begin(), b.end(), x) != b.end()) return true;
  return false;
}

// Trailing spaces and closing guillemets are trimmed first, so a quoted question still counts as
// one.
bool est_question(std::string_view texte) {
  return socle::finit_par(socle::rogner_fin(texte, " »"), "?");
}

// Takes the sentences in the order given and stops at `nombre`, so the first ones may use up all
// the places. A mark found in two sentences is kept twice.
std::vector<std::string> reperes_de(const std::vector<const PhraseNotee*>& phrases,
                                    std::size_t nombre) {
  std::vector<std::string> reperes;
  for (const PhraseNotee* phrase : phrases)
    for (std::string& repere : analyse::reperes(phrase->phrase.texte)) {
      if (reperes.size() == nombre) return reperes;
      reperes.push_back(std::move(repere));
    }
  return reperes;
}

}  // namespace

// `intentions` runs parallel to `entrees`, and `proprietaires` gives the entry that owns each row
// of `vecteurs`. Intents are tried first and the lead rules serve as the fallback over all
// entries, including those that share an intent. An empty `texte` skips the intents.
std::optional<Entree> meilleure(const std::vector<Entree>& entrees,
                                const std::vector<std::vector<std::string>>& intentions,
                                const Matrice& vecteurs,
                                const std::vector<std::size_t>& proprietaires,
                                std::span<const float> v, std::string_view texte) {
  if (entrees.empty()) return std::nullopt;
  const std::vector<std::string> voulues =
      texte.empty() ? std::vector<std::string>{} : intentions_de(texte);
  // The floors say how far down each score must be exact: to 0.56 for the lead rules, to 0.4 for a
  // card that the intent rule may choose.
  std::vector<double> planchers(entrees.size(), PLANCHER_FICHE);
  for (std::size_t i = 0; i < entrees.size(); ++i)
    if (!voulues.empty() && partagent(intentions[i], voulues)) planchers[i] = SEUIL_INTENTION;
  const std::vector<double> scores =
      par_proprietaire(vecteurs, proprietaires, entrees.size(), v, planchers);
  auto retenir = [&](std::size_t i) {
    Entree copie = entrees[i];
    copie.score = socle::arrondi(scores[i], 2);
    return copie;
  };
  if (!voulues.empty()) {
    std::optional<std::size_t> choisie;
    for (std::size_t i = 0; i < entrees.size(); ++i)
      if (partagent(intentions[i], voulues) && (!choisie || scores[i] > scores[*choisie]))
        choisie = i;
    // No lead is asked here: a card sharing an intent at 0.45 wins over an unrelated one at 0.9. A
    // score that is only a bound is under 0.4 for these cards, so it cannot pass this test.
    if (choisie && scores[*choisie] >= SEUIL_INTENTION) return retenir(*choisie);
  }
  const auto [meilleur, second] = tete(scores);
  const double premier = scores[meilleur];
  const double avance = premier - second;
  if ((premier >= SEUIL_FICHE && avance >= ECART_FICHE) ||
      (premier >= SEUIL_FICHE_NETTE && avance >= ECART_FICHE_NET))
    return retenir(meilleur);
  return std::nullopt;
}

// Only the passage ranked first is tested; if it fails, the next one is not tried. A cosine of
// 0.35 with two shared words and a unique one ranks at 0.35 + 0.2 + 0.15 = 0.70, ahead of a bare
// 0.6. It is accepted through its words, and the score returned is 0.35.
std::optional<PassageNote> passage(const Index& index, std::span<const float> v,
                                   std::string_view texte) {
  const std::size_t n = index.passages.size();
  if (n == 0) return std::nullopt;
  const std::vector<double> scores =
      par_proprietaire(index.vecteurs_passages, index.proprietaires_passages, n, v);
  std::vector<int> communs(n, 0), uniques(n, 0);
  index.mots_passages.compter(mots_distinctifs(texte), communs,
                              [&](const std::string& mot) { return !index.commun(mot); });
  // Rarity is read from `mots_passages`, not from the index being counted: a long word absent from
  // there has frequency 0 and does not count.
  index.mots_longs.compter(mots_longs(texte), uniques, [&](const std::string& mot) {
    return index.mots_passages.frequence(mot) == 1;
  });
  std::vector<double> ordre(n);
  for (std::size_t p = 0; p < n; ++p)
    ordre[p] = scores[p] + 0.1 * std::min(communs[p], 2) + 0.15 * std::min(uniques[p], 1);
  const std::size_t m = premier_indice(ordre);
  const bool accepte = scores[m] >= SEUIL_PASSAGE_SEUL ||
                       (scores[m] >= SEUIL_PASSAGE && communs[m] >= 1) ||
                       (scores[m] >= SEUIL_PASSAGE_MOT_UNIQUE && uniques[m] >= 1);
  if (!accepte) return std::nullopt;
  const Passage& choisi = index.passages[m];
  return PassageNote{choisi.document, choisi.titre, choisi.texte, socle::arrondi(scores[m], 2)};
}

std::vector<Passage> extraits(const Index& index, std::span<const float> v, std::string_view texte,
                              std::size_t nombre) {
  const std::size_t n = index.passages.size();
  if (n == 0) return {};
  const std::vector<double> scores =
      par_proprietaire(index.vecteurs_passages, index.proprietaires_passages, n, v);
  std::vector<int> communs(n, 0);
  // The words come from the widened text, while `v` is used as given. The bonus stops at three
  // words, so five shared words add 0.15 and no more.
  index.mots_passages.compter(mots_distinctifs(analyse::elargir(texte)), communs,
                              [&](const std::string& mot) { return !index.commun(mot); });
  std::vector<double> total(n);
  for (std::size_t p = 0; p < n; ++p) total[p] = scores[p] + 0.05 * std::min(communs[p], 3);
  std::vector<std::size_t> ordre(n);
  std::iota(ordre.begin(), ordre.end(), 0);
  // Stable, so equal totals stay in document order and the cut below always keeps the earlier
  // passage.
  std::stable_sort(ordre.begin(), ordre.end(),
                   [&](std::size_t a, std::size_t b) { return total[a] > total[b]; });
  ordre.resize(std::min(nombre, n));
  // The ranking only chooses the passages; sorting the indices puts them back in document order.
  // Asking for more than there are returns them all.
  std::sort(ordre.begin(), ordre.end());
  std::vector<Passage> sortie;
  for (std::size_t p : ordre) sortie.push_back(index.passages[p]);
  return sortie;
}

// Bounds choose which cosines to compute, the best totals become candidates, and the thresholds
// filter these. At most `CANDIDATS_PHRASES` sentences are looked at, whatever `nombre` is, but the
// section step may return more than `nombre`.
std::vector<PhraseNotee> phrases(const Index& index, std::span<const float> v,
                                 std::string_view texte, std::size_t nombre, bool strict) {
  const std::size_t n = index.phrases.size();
  if (n == 0) return {};
  const std::string large = analyse::elargir(texte);
  std::vector<int> communs(n, 0), rares(n, 0);
  index.mots_phrases.compter(mots_distinctifs(large), communs,
                             [&](const std::string& mot) { return !index.commun(mot); });
  index.mots_entiers.compter(mots_entiers(large), rares, [&](const std::string& mot) {
    return index.mots_entiers.frequence(mot) <= index.seuil_rares;
  });
  const bool entretien = index.mode == "entretien";
  // Must grow with `score`: that is what turns a bound on the cosine into a bound on the total, on
  // which the pruning below rests. The word counts must be complete before the first call.
  const auto total_de = [&](std::size_t k, double score) {
    double total = score + 0.08 * std::min(communs[k], 2) + 0.25 * std::min(rares[k], 1);
    if (entretien) total += 0.12 * index.dans_le_cv[k];
    return total;
  };
  const std::size_t premiers = std::min(CANDIDATS_PHRASES, n);
  // Only the candidates' scores are read below. The candidates are the best totals, and no
  // sentence whose highest possible total is under the lowest sure total of the best few can
  // be one of them: only the others are computed exactly.
  auto [scores, haut] = index.vecteurs_phrases.encadrer(v);
  std::vector<double> surs(n);
  for (std::size_t k = 0; k < n; ++k) surs[k] = total_de(k, scores[k]);
  // Puts the sixth largest sure total, or the smallest when there are fewer sentences, at
  // `premiers - 1`. It shuffles `surs`, whose positions no longer match the sentences afterwards.
  std::nth_element(surs.begin(), surs.begin() + static_cast<std::ptrdiff_t>(premiers - 1),
                   surs.end(), std::greater<>());
  const double seuil = surs[premiers - 1];
  std::vector<double> total(n);
  for (std::size_t k = 0; k < n; ++k) {
    // If the sixth sure total is 0.62, a sentence that can reach 0.60 at most is beaten by six
    // others and keeps its bound. Equality is computed exactly, since a tie may still win on its
    // index.
    scores[k] = total_de(k, haut[k]) >= seuil ? index.vecteurs_phrases.cosinus(k, v) : haut[k];
    total[k] = total_de(k, scores[k]);
  }
  std::vector<std::size_t> candidats(n);
  std::iota(candidats.begin(), candidats.end(), 0);
  std::partial_sort(candidats.begin(), candidats.begin() + static_cast<std::ptrdiff_t>(premiers),
                    candidats.end(), [&](std::size_t a, std::size_t b) {
                      // `partial_sort` is not stable: the index settles ties, so that the same
                      // query gives the same candidates.
                      return total[a] != total[b] ? total[a] > total[b] : a < b;
                    });
  candidats.resize(premiers);

  std::vector<std::size_t> retenues;
  for (std::size_t i : candidats) {
    // A question is passed over but has already used one of the candidate places.
    if (est_question(index.phrases[i].texte)) continue;
    // Strict mode drops the middle rule: a cosine of 0.45 with one shared word passes below but
    // not here. Without 0.55, it takes a rare word and two shared ones, and the ordinary rules
    // still apply after that.
    if (strict && !(scores[i] >= SEUIL_PHRASE_SEULE || (rares[i] >= 1 && communs[i] >= 2)))
      continue;
    const bool acceptee = scores[i] >= SEUIL_PHRASE_SEULE ||
                          (scores[i] >= SEUIL_PHRASE && communs[i] >= 1) ||
                          (scores[i] >= SEUIL_PHRASE_MOT_RARE && rares[i] >= 1);
    if (!acceptee) continue;
    // Candidates come by decreasing total, so the first one too far behind ends the search. With a
    // best of 0.80, 0.73 stays and 0.71 stops the loop.
    if (!retenues.empty() && total[i] < total[retenues[0]] - ECART_PHRASES) break;
    retenues.push_back(i);
    if (retenues.size() == nombre) break;
  }
  if (!strict && !retenues.empty()) {
    const std::size_t section = index.section_phrases[retenues[0]];
    const bool une_seule = std::all_of(retenues.begin(), retenues.end(), [&](std::size_t i) {
      return index.section_phrases[i] == section;
    });
    // The whole section replaces the selection, including sentences the loop refused, such as
    // questions.
    if (une_seule && !index.phrases[retenues[0]].titre.empty() &&
        index.sections[section].size() <= SECTION_ENTIERE)
      retenues = index.sections[section];
  }
  // From here on the first sentence is the earliest in the documents, not the best scored.
  std::sort(retenues.begin(), retenues.end());
  std::vector<PhraseNotee> sortie;
  // A whole section may hold sentences that were not candidates: their scores are bounds.
  for (std::size_t i : retenues)
    sortie.push_back(
        {index.phrases[i], socle::arrondi(index.vecteurs_phrases.cosinus(i, v), 2), communs[i]});
  return sortie;
}

std::optional<Entree> type(const Index& index, std::span<const float> v, std::string_view demande) {
  if (index.types.empty()) return std::nullopt;
  const std::vector<double> cosinus = index.vecteurs_types.produit(v);
  const auto [meilleur, second] = tete(cosinus);
  const double premier = cosinus[meilleur];
  if (premier < SEUIL_TYPE || premier - second < ECART_TYPE) return std::nullopt;
  if (premier < SEUIL_TYPE_SEUL) {
    const Traits demandes = mots_distinctifs(analyse::elargir(demande));
    const Traits& sens = index.sens_types[meilleur];
    const bool partage = std::any_of(demandes.begin(), demandes.end(),
                                     [&](const std::string& mot) { return sens.contains(mot); });
    if (!partage) return std::nullopt;
  }
  Entree copie = index.types[meilleur];
  copie.score = socle::arrondi(premier, 2);
  return copie;
}

// A prepared answer ends the search at once. Otherwise a pack answer makes the card, with the
// sentences as support, and the sentences make it alone only when there is no pack answer.
std::optional<Carte> repondre(const Index& index, std::span<const float> v,
                              std::string_view demande, bool est_demande) {
  if (!index.entrees.empty()) {
    if (auto fiche = meilleure(index.entrees, index.intentions_entrees, index.vecteurs,
                               index.proprietaires, v, demande)) {
      Carte carte;
      carte.titre = fiche->question;
      carte.reponse = fiche->reponse;
      if (fiche->mots_cles) carte.mots_cles = *fiche->mots_cles;
      // `meilleure` sets the score on every entry it returns, so it can be read without a test.
      carte.score = *fiche->score;
      return carte;
    }
  }
  const std::size_t mots = socle::nombre_de_mots(demande);
  std::vector<PhraseNotee> faits;
  // A request gets the loose rules and two sentences, or three from ten words on. Other speech
  // needs five words and gets one strict match; when shorter, it searches no sentences but still
  // tries the pack answers.
  if (est_demande)
    faits = phrases(index, v, demande, mots >= 10 ? 3 : 2, false);
  else if (mots >= 5)
    faits = phrases(index, v, demande, 1, true);
  const std::optional<Entree> trouve = type(index, v, demande);

  // For a question about the career, these sentences replace whatever the search found. The pack
  // question is joined to the request, so either wording can trigger it.
  if (index.mode == "entretien" && !index.premieres_du_cv.empty()) {
    const std::string question =
        std::string(demande) + " " + (trouve ? trouve->question : std::string());
    if (analyse::sur_le_parcours(question)) {
      faits.clear();
      // The score is set at the threshold itself so that these sentences pass the support test
      // below, having no word count to offer.
      for (std::size_t i : index.premieres_du_cv)
        faits.push_back({index.phrases[i], SEUIL_PHRASE_SEULE, std::nullopt});
    }
  }

  if (trouve) {
    Carte carte;
    carte.genre = Genre::type;
    carte.titre = trouve->question;
    carte.reponse = trouve->reponse;
    if (trouve->mots_cles) carte.mots_cles = *trouve->mots_cles;
    carte.score = *trouve->score;
    carte.pack = trouve->pack.value_or("");
    std::vector<const PhraseNotee*> appuis;
    // Stricter than the search: a sentence retained for a single shared or rare word does not back
    // a pack answer. The pointers refer into `faits`, which must not change from here on.
    for (const auto& fait : faits)
      if (fait.score >= SEUIL_PHRASE_SEULE || fait.communs.value_or(0) >= 2)
        appuis.push_back(&fait);
    // Without support, `faits` and `source` stay unset rather than empty.
    if (!appuis.empty()) {
      carte.faits = reperes_de(appuis, 4);
      carte.source = appuis.front()->phrase.document;
    }
    return carte;
  }
  if (faits.empty()) return std::nullopt;
  Carte carte;
  carte.genre = Genre::documents;
  // Title, score and source are those of the earliest sentence, even when the text joins several.
  carte.titre = faits.front().phrase.titre;
  carte.score = faits.front().score;
  carte.source = faits.front().phrase.document;
  std::vector<std::string> textes;
  std::vector<const PhraseNotee*> toutes;
  for (const auto& fait : faits) {
    textes.push_back(fait.phrase.texte);
    toutes.push_back(&fait);
  }
  carte.reponse = socle::joindre(textes, " ");
  carte.mots_cles = reperes_de(toutes, 5);
  return carte;
}

// Returns a position in `index.grille`. As in `passage`, only the first in rank is tested: a
// similarity of 0.5 with two words held by no other question ranks at 0.74, ahead of a bare 0.70,
// and is accepted because it is over 0.4 with a word.
std::optional<std::size_t> question_de_grille(const Index& index, std::span<const float> v,
                                              std::string_view texte) {
  const std::size_t n = index.grille.size();
  if (n == 0) return std::nullopt;
  const std::vector<double> similarites = index.vecteurs_grille.produit(v);
  std::vector<int> total(n, 0);
  index.mots_grille.compter(mots_entiers(texte), total, [&](const std::string& mot) {
    return index.mots_grille.frequence(mot) == 1;
  });
  std::vector<double> ordre(n);
  for (std::size_t j = 0; j < n; ++j) ordre[j] = similarites[j] + 0.12 * std::min(total[j], 2);
  const std::size_t i = premier_indice(ordre);
  if (similarites[i] >= SEUIL_GRILLE || (similarites[i] >= SEUIL_GRILLE_MOT && total[i] >= 1))
    return i;
  return std::nullopt;
}

}  // namespace copilote
