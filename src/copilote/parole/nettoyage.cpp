/*
 * Turns a raw transcript into text worth keeping, or into an empty string when it looks like
 * noise. nettoyer trims it, then rejects known hallucinations, text with almost nothing audible,
 * floods of short capitals and, for Whisper only, an echo of the vocabulary. These tests come
 * before any rewriting, so they judge the words as recognised. What survives has its codes joined,
 * then its names corrected.
 */
#include "copilote/parole/nettoyage.hpp"

#include <utf8proc.h>

#include <set>

#include "copilote/langue/noms.hpp"
#include "copilote/parole/hallucinations.hpp"
#include "socle/motif.hpp"
#include "socle/texte.hpp"

namespace copilote::parole {
namespace {

constexpr std::size_t MOTS_MIN_SIGLES = 6;
constexpr double PART_SIGLES = 0.7;
constexpr std::size_t LONGUEUR_SIGLE = 5;
constexpr std::size_t MOTS_MIN_ECHO = 4;
constexpr double PART_ECHO = 0.75;
constexpr std::size_t LONGUEUR_MOT_PLEIN = 3;

const socle::Motif& lettre() {
  static const socle::Motif motif(R"([^\W\d_])");
  return motif;
}
const socle::Motif& chiffre() {
  static const socle::Motif motif(R"(\d)");
  return motif;
}
const socle::Motif& mot() {
  static const socle::Motif motif(R"([\w&-]+)");
  return motif;
}
// A prefix is announced by a dash with nothing attached: «REF-,» or a final «REF-» counts,
// «REF-12» does not.
const socle::Motif& prefixe_de_code() {
  static const socle::Motif motif(R"(\b([A-Z]{1,5})-(?=[,.\s]|$))");
  return motif;
}

// The category test also catches lower-case letters that have no capital of their own.
bool change_en_majuscules(std::string_view texte) {
  for (const char32_t c : socle::vers_u32(texte)) {
    const auto point = static_cast<utf8proc_int32_t>(c);
    if (utf8proc_category(point) == UTF8PROC_CATEGORY_LL || utf8proc_toupper(point) != point)
      return true;
  }
  return false;
}

bool sans_rien_d_audible(std::string_view texte) {
  if (lettre().trouve(texte)) return false;
  // Without a letter, two digits are needed: «5» is dropped, «12» is kept.
  return chiffre().toutes(texte).size() < 2;
}

bool hallucination(std::string_view texte) {
  // Marks are sought anywhere in the lowered text, so an entry of HALLUCINATIONS holding a capital
  // would never match.
  const std::string bas = socle::minuscules(texte);
  for (const std::string_view marque : HALLUCINATIONS)
    if (bas.find(marque) != std::string::npos) return true;
  return false;
}

// A short capital must hold a letter: a run of numbers («06 12 34 56 78») is speech.
bool deluge_de_sigles(const std::vector<socle::Correspondance>& mots) {
  if (mots.size() < MOTS_MIN_SIGLES) return false;
  std::size_t sigles = 0;
  for (const auto& m : mots)
    if (socle::longueur(m.texte()) <= LONGUEUR_SIGLE && lettre().trouve(m.texte()) &&
        !change_en_majuscules(m.texte()))
      ++sigles;
  // Strictly more than the share: of 6 words, 4 stay under 4.2 and pass as speech, 5 are a flood.
  return static_cast<double>(sigles) > PART_SIGLES * static_cast<double>(mots.size());
}

// «ref 12», «ref-12», «Ref12» become «REF-12» when the vocabulary announces «REF-». A function
// word in lower case is left apart from the number after it: «il y a 3 sites» stays.
std::string joindre_codes(std::string texte, std::string_view vocabulaire) {
  // Each prefix works on the text left by the one before.
  for (const auto& annonce : prefixe_de_code().toutes(vocabulaire)) {
    const std::string prefixe(annonce.groupe(1));
    const socle::Motif motif("\\b(" + prefixe + ")([\\s-]?)(\\d)", {.sans_casse = true});
    std::string sortie;
    std::size_t apres = 0;
    for (const auto& m : motif.toutes(texte)) {
      sortie.append(texte, apres, m.debut() - apres);
      const std::string_view ecrit = m.groupe(1);
      const bool espace = !m.groupe(2).empty() && m.groupe(2) != "-";
      // With «A-» announced, «a 3» stays if «a» is a function word, while «A 3» and «a-3» both
      // become «A-3».
      const bool outil = mots_outils().contient(ecrit) && change_en_majuscules(ecrit);
      if (espace && outil)
        sortie.append(m.texte());
      else
        sortie.append(prefixe).append("-").append(m.groupe(3));
      apres = m.fin();
    }
    sortie.append(texte, apres);
    texte = std::move(sortie);
  }
  return texte;
}

}  // namespace

std::string nettoyer(std::string_view brut, const Contexte& contexte) {
  const std::string_view texte = socle::rogner(brut);
  if (hallucination(texte) || sans_rien_d_audible(texte)) return {};
  const auto mots = mot().toutes(texte);
  if (deluge_de_sigles(mots)) return {};
  if (contexte.whisper && echo_de_l_amorce(texte, contexte.vocabulaire)) return {};
  const std::string joint = joindre_codes(std::string(texte), contexte.vocabulaire);
  return corriger_noms(joint, contexte.noms, contexte.stricts);
}

bool echo_de_l_amorce(std::string_view texte, std::string_view vocabulaire) {
  const auto mots = mot().toutes(texte);
  std::set<std::string, std::less<>> amorce;
  for (const auto& m : mot().toutes(vocabulaire)) amorce.insert(socle::minuscules(m.texte()));
  std::size_t pleins = 0;
  std::size_t repris = 0;
  for (const auto& m : mots) {
    const std::string bas = socle::minuscules(m.texte());
    // Short and function words turn up in any sentence and would blur the share.
    if (socle::longueur(bas) < LONGUEUR_MOT_PLEIN || mots_outils().contient(bas)) continue;
    ++pleins;
    if (amorce.contains(bas)) ++repris;
  }
  // With 4 full words, 3 found in the vocabulary are enough; with 5, 4 are needed, as 3 is below
  // 3.75. Fewer than 4 never count as an echo.
  return pleins >= MOTS_MIN_ECHO &&
         static_cast<double>(repris) >= PART_ECHO * static_cast<double>(pleins);
}

}  // namespace copilote::parole
