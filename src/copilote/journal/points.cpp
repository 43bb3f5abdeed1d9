/*
 * Picks the points of a prepared answer, tells whether the user's words took one up, and shortens
 * text for display. The first two serve together: points_de_reponse gives the points and
 * point_repris compares each with what was said, by normalised word beginnings, so that inflected
 * forms still meet.
 */
#include "copilote/journal/points.hpp"

#include <algorithm>
#include <set>

#include "analyse/demandes.hpp"
#include "copilote/langue/formes.hpp"
#include "copilote/langue/traits.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::size_t MOTS_CLES_RETENUS = 5;
constexpr std::size_t PHRASES_RETENUES = 4;
constexpr std::size_t MOTS_PAR_PHRASE = 3;
constexpr std::size_t LONGUEUR_MOT = 4;
constexpr std::size_t DEBUT_MOT = 6;

}  // namespace

std::vector<std::string> points_de_reponse(std::string_view reponse,
                                           const std::vector<std::string>& mots_cles) {
  if (!mots_cles.empty())
    return {mots_cles.begin(), mots_cles.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                       mots_cles.size(), MOTS_CLES_RETENUS))};
  // Runs of blanks and newlines become single spaces before the text is cut into sentences. The
  // sentences are views into this string, which must outlive the loop.
  const std::string reespace = socle::joindre(socle::mots(reponse), " ");
  std::vector<std::string> points;
  for (const std::string_view phrase : analyse::fin_de_phrase().couper(reespace)) {
    // Skipped before the count, so a short "Oui." does not use up one of the four places.
    if (socle::nombre_de_mots(phrase) < MOTS_PAR_PHRASE) continue;
    points.emplace_back(phrase);
    if (points.size() == PHRASES_RETENUES) break;
  }
  return points;
}

bool point_repris(std::string_view point, std::string_view dit) {
  // The set below holds views into this string, so it must stay alive and unchanged until the
  // comparison is done.
  const std::string forme_point = normaliser(point);
  std::set<std::string_view> mots;
  // Six characters let "presentation" and "presenter" meet as "presen". The set counts a repeated
  // beginning once.
  for (const std::string_view mot : socle::mots(forme_point))
    if (socle::longueur(mot) >= LONGUEUR_MOT && !mots_vides().contient(mot))
      mots.insert(socle::debut(mot, DEBUT_MOT));
  // Without this, a point made only of short or stop words would have nothing to compare.
  if (mots.empty()) return false;

  const std::string forme_dit = normaliser(dit);
  std::set<std::string_view> debuts;
  for (const std::string_view mot : socle::mots(forme_dit))
    debuts.insert(socle::debut(mot, DEBUT_MOT));
  const auto communs = static_cast<double>(std::count_if(
      mots.begin(), mots.end(), [&](std::string_view m) { return debuts.contains(m); }));
  // Three beginnings need one match, four need two (4 / 3 is about 1.33). Dividing as double
  // avoids rounding the threshold down.
  return communs >= std::max(1.0, static_cast<double>(mots.size()) / 3.0);
}

std::string court(std::string_view texte, std::int64_t n) {
  const auto longueur = static_cast<std::int64_t>(socle::longueur(texte));
  if (longueur <= n) return std::string(texte);
  // With ten characters, -3 keeps seven and -12 keeps none.
  const std::int64_t garde = n >= 0 ? n : std::max<std::int64_t>(0, longueur + n);
  std::string_view morceau = socle::debut(texte, static_cast<std::size_t>(garde));
  // Cutting at the last space drops a word that may be split; a piece without a space is kept
  // whole. The "…" comes on top of the characters kept.
  if (const std::size_t espace = morceau.rfind(' '); espace != std::string_view::npos)
    morceau = morceau.substr(0, espace);
  return std::string(morceau) + "…";
}

}  // namespace copilote
