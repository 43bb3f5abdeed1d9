/*
 * Decides how an AI answer is shown, first from its opening words and then from its full text.
 * juger_debut sorts the start into show now, hold, discard or wait; juger then gives the text and
 * title to display, or no text. Both use est_rien and prefixe_demande, so that they recognise the
 * same markers. The only state is the caller's `derniere_a_demander`, which spaces out questions
 * to ask.
 */
#include "copilote/direct/jugement.hpp"

#include "copilote/direct/tables.hpp"
#include "copilote/langue/politesse.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::string_view RIEN = "RIEN";

bool sans_lettre_ni_chiffre(std::string_view texte) {
  for (const char32_t c : socle::vers_u32(texte))
    if (socle::est_alnum(c)) return false;
  return true;
}

}  // namespace

bool est_rien(std::string_view texte) {
  const std::string_view tete = sans_puces(texte);
  if (socle::commence_par(tete, RIEN)) return true;
  const std::string_view mot = socle::debut(tete, RIEN.size());
  // "Rien." passes, as only a full stop follows; "Rien ne vous engage" fails on its first letter
  // after the word.
  return socle::minuscules(mot) == "rien" && sans_lettre_ni_chiffre(tete.substr(mot.size()));
}

std::optional<std::size_t> prefixe_demande(std::string_view texte) {
  for (const std::string_view prefixe : PREFIXES_DEMANDE) {
    const std::size_t n = socle::longueur(prefixe);
    if (socle::minuscules(socle::debut(texte, n)) == socle::minuscules(prefixe)) return n;
  }
  return std::nullopt;
}

Debut juger_debut(std::string_view recu) {
  const std::string_view debut = socle::rogner_debut(recu);
  const std::string_view tete = sans_puces(debut);
  // Bullets do not count towards the 14 characters, so a start made only of marks stays
  // `incomplet`.
  if (socle::longueur(tete) < LONGUEUR_DEBUT) return Debut::incomplet;
  if (socle::commence_par(tete, RIEN)) return Debut::rien;
  // The openings are looked for before the bullets are taken off; courtesy and « rien » after.
  if (prefixe_demande(debut) || motif_politesse().au_debut(tete) || est_rien(tete))
    return Debut::entiere;
  return Debut::directe;
}

Jugement juger(std::string_view texte, const std::string& titre, double pause_demandes,
               double& derniere_a_demander, double maintenant) {
  const std::string_view entier = socle::rogner(texte);
  if (entier.empty() || est_rien(entier)) return {std::nullopt, titre};
  if (const auto n = prefixe_demande(entier)) {
    // A refusal leaves the time untouched, so repeated refusals do not lengthen the pause.
    if (maintenant - derniere_a_demander < pause_demandes) return {std::nullopt, titre};
    derniere_a_demander = maintenant;
    // `n` counts characters while substr counts bytes, and "À" takes two in UTF-8, hence the size
    // of the prefix itself.
    const std::string_view question =
        socle::rogner_debut(entier.substr(socle::debut(entier, *n).size()));
    if (question.empty()) return {std::nullopt, "À demander"};
    return {std::string(question), "À demander"};
  }
  std::string reste = sans_politesses(entier);
  if (reste.empty()) return {std::nullopt, titre};
  return {std::move(reste), titre};
}

}  // namespace copilote
