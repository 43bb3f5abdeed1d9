/*
 * Builds journal lines and reads them back, so each format appears here twice: in the function
 * that writes it and in the pattern or prefix that recognises it, and the two must change
 * together. Reading an entry takes two steps: lire_entree sorts the opening line by its label,
 * then, once the caller has added the continuation lines, achever_entree strips the text and takes
 * out the latency. Labels that match nothing known are taken as the name of a speaker.
 */
#include "copilote/journal/grammaire.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "socle/texte.hpp"

namespace copilote {
namespace {

// Three bytes long, which is the offset lire_entree skips after the label.
constexpr std::string_view SEPARATEUR = " : ";
constexpr std::string_view OUVERTURE_ENTETE = "=== ";
// Must remain the header's opening followed by what libelle_simulation puts before the title, or
// training calls are no longer recognised.
constexpr std::string_view DEBUT_SIMULATION = "=== Simulation · ";
constexpr std::string_view PREFIXE_FICHE = "Fiche préparée";
constexpr std::string_view PREFIXE_DOCUMENT = "Dans tes documents";
constexpr std::string_view PREFIXE_RECETTE = "Recette";

const socle::Motif& motif_usage_final() {
  static const socle::Motif motif(R"( · usage=(\w+) ===$)");
  return motif;
}

/// The common case of the entry pattern, "[HH:MM:SS] " in ASCII digits, without running it.
bool horodatage_ascii(std::string_view ligne) {
  // Each 9 stands for any digit and the other characters for themselves. Only the shape is
  // checked, not the range: "[99:99:99] " itself passes.
  constexpr std::string_view FORME = "[99:99:99] ";
  if (ligne.size() < FORME.size()) return false;
  for (std::size_t i = 0; i < FORME.size(); ++i) {
    const bool chiffre = ligne[i] >= '0' && ligne[i] <= '9';
    if (FORME[i] == '9' ? !chiffre : ligne[i] != FORME[i]) return false;
  }
  return true;
}

/// The label named by a line of that prefix: "Dans tes documents « Offre.pdf »" gives "Offre.pdf".
std::string nom_apres(std::string_view libelle, std::string_view prefixe) {
  // The trimming works on both ends of the name, so guillemets or spaces at the edges of the name
  // itself go too.
  return std::string(socle::rogner(libelle.substr(prefixe.size()), " «»"));
}

/// A number as the system writes it: digits with at most one point. Anything else is no
/// latency, and the text keeps its suffix.
std::optional<double> nombre_decimal(std::string_view texte) {
  // The latency pattern accepts any run of digits and points, so "1.2.3" can get this far and is
  // refused here.
  if (std::count(texte.begin(), texte.end(), '.') > 1 || texte == ".") return std::nullopt;
  if (!std::all_of(texte.begin(), texte.end(),
                   [](char c) { return c == '.' || (c >= '0' && c <= '9'); }))
    return std::nullopt;
  double valeur = 0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  // Refuses an empty text, a number out of range, and one that is not read to its last character.
  if (erreur != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
  return valeur;
}

}  // namespace

// Both "2024-03-05_0907" and "2024-03-05_090703" match. Month, day and hour ranges are not
// checked.
const socle::Motif& motif_identifiant_echange() {
  // "$(?!\n)" is the very end: "$" alone also stands before a final line feed.
  static const socle::Motif motif(
      R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})_([0-9]{2})([0-9]{2})([0-9]{2})?$(?!\n))");
  return motif;
}

const socle::Motif& motif_ligne_journal() {
  static const socle::Motif motif(R"(^\[(\d\d:\d\d:\d\d)\] (.*)$)");
  return motif;
}

// The question is matched lazily but must be followed by the similarity, so it may itself contain
// guillemets or " : ".
const socle::Motif& motif_fiche_journal() {
  static const socle::Motif motif(R"(^Fiche préparée « (.+?) » \(ressemblance [\d.]+\) : (.*)$)");
  return motif;
}

// Anchored at the end, so the same words in the middle of an answer stay in its text. The leading
// blanks are part of the match and leave with it.
const socle::Motif& motif_latence_journal() {
  static const socle::Motif motif(R"(\s*\[premiers mots en ([\d.]+) s\]\s*$)");
  return motif;
}

// The pieces are views: `texte` must outlive them.
std::vector<std::string_view> lignes_du_journal(std::string_view texte) {
  return socle::lignes(texte);
}

// "a\nb\n" gives the pieces "a" and "b", joined as "a b"; the last piece stops short of the text's
// end, so a space is added: "a b ".
std::string sur_une_ligne(std::string_view texte) {
  const std::vector<std::string_view> morceaux = lignes_du_journal(texte);
  std::string sortie = socle::joindre(morceaux, " ");
  // A final line break leaves no empty piece behind it, but it is a break all the same.
  if (!morceaux.empty() && morceaux.back().end() != texte.end()) sortie += ' ';
  return sortie;
}

std::string_view nom_du_genre(GenreEntree genre) {
  switch (genre) {
    case GenreEntree::interlocuteur:
      return "interlocuteur";
    case GenreEntree::utilisateur:
      return "utilisateur";
    case GenreEntree::moi:
      return "moi";
    case GenreEntree::suggestion:
      return "suggestion";
    case GenreEntree::complement:
      return "complement";
    case GenreEntree::a_demander:
      return "a_demander";
    case GenreEntree::note:
      return "note";
    case GenreEntree::fiche:
      return "fiche";
    case GenreEntree::document:
      return "document";
    case GenreEntree::recette:
      return "recette";
  }
  // Reached only by a value outside the enumeration.
  return "interlocuteur";
}

std::optional<LigneHorodatee> ligne_horodatee(std::string_view ligne) {
  // The time fills positions 1 to 8 and the rest starts after "] ": "[09:07:03] Moi : oui" gives
  // "09:07:03" and "Moi : oui".
  if (horodatage_ascii(ligne)) return LigneHorodatee{ligne.substr(1, 8), ligne.substr(11)};
  // Spares the pattern for continuation lines, which seldom open with a bracket.
  if (!socle::commence_par(ligne, "[")) return std::nullopt;
  const auto trouvee = motif_ligne_journal().au_debut(ligne);
  if (!trouvee) return std::nullopt;
  return LigneHorodatee{trouvee->groupe(1), trouvee->groupe(2)};
}

std::optional<EntreeJournal> lire_entree(std::string_view ligne) {
  const auto horodatee = ligne_horodatee(ligne);
  if (!horodatee) return std::nullopt;
  const std::string_view reste = horodatee->reste;
  // The first separator cuts: "Moi : oui : non" gives the label "Moi" and the text "oui : non".
  // With none, the whole rest is the label and the text is empty.
  const std::size_t coupure = reste.find(SEPARATEUR);
  const std::string_view libelle = reste.substr(0, coupure);
  const std::string_view texte =
      coupure == std::string_view::npos ? std::string_view() : reste.substr(coupure + 3);

  // The starting kind is the other party's, which an unknown label keeps; reminders and grid lines
  // keep it too.
  EntreeJournal entree{std::string(horodatee->heure), GenreEntree::interlocuteur,
                       std::string(libelle), std::string(texte), std::nullopt};
  // Whole labels are compared here: a speaker called "Note 2" is not a note.
  if (libelle == SUGGESTION)
    entree.genre = GenreEntree::suggestion;
  else if (libelle == COMPLEMENT)
    entree.genre = GenreEntree::complement;
  else if (libelle == MA_QUESTION)
    entree.genre = GenreEntree::moi;
  else if (libelle == MOI)
    entree.genre = GenreEntree::utilisateur;
  else if (libelle == A_DEMANDER)
    entree.genre = GenreEntree::a_demander;
  else if (libelle == NOTE)
    entree.genre = GenreEntree::note;

  // Compared by prefix, since the label goes on with a name, which replaces it in `qui`.
  if (socle::commence_par(libelle, PREFIXE_DOCUMENT)) {
    entree.genre = GenreEntree::document;
    entree.qui = nom_apres(libelle, PREFIXE_DOCUMENT);
  } else if (socle::commence_par(libelle, PREFIXE_RECETTE)) {
    entree.genre = GenreEntree::recette;
    entree.qui = nom_apres(libelle, PREFIXE_RECETTE);
  }

  // The whole rest, since a card's question may itself hold " : ".
  const auto fiche = socle::commence_par(reste, PREFIXE_FICHE)
                         ? motif_fiche_journal().au_debut(reste)
                         : std::nullopt;
  // Overrides the cut made above, which would fall inside a question such as "Délai : combien ?".
  if (fiche) {
    entree.genre = GenreEntree::fiche;
    entree.qui = fiche->groupe(1);
    entree.texte = fiche->groupe(2);
  } else if (socle::commence_par(libelle, PREFIXE_FICHE)) {
    // A card line that does not fit the pattern is still a card: its label is kept up to the last
    // " (", or whole without one, and its text is dropped.
    entree.genre = GenreEntree::fiche;
    entree.qui = libelle.substr(0, libelle.rfind(" ("));
    entree.texte.clear();
  }
  return entree;
}

// Undoes the endings in reverse order of writing, then restores the interruption mark: "Oui.
// [premiers mots en 1.2 s] (réponse interrompue)" becomes "Oui. (réponse interrompue)" with a
// latency of 1.2.
void achever_entree(EntreeJournal& entree) {
  entree.texte.resize(socle::rogner_fin(entree.texte).size());
  const bool interrompue = socle::finit_par(entree.texte, REPONSE_INTERROMPUE);
  // The mark follows the latency suffix, whose pattern is anchored at the end and would not match
  // while the mark is there.
  if (interrompue) entree.texte.resize(entree.texte.size() - REPONSE_INTERROMPUE.size());
  // A plain search first, so that the pattern runs only on texts that can hold the suffix.
  const bool suffixe_possible = entree.texte.find("[premiers mots en ") != std::string::npos;
  if (const auto suffixe =
          suffixe_possible ? motif_latence_journal().chercher(entree.texte) : std::nullopt) {
    if (const auto secondes = nombre_decimal(suffixe->groupe(1))) {
      entree.latence = secondes;
      entree.texte.resize(suffixe->debut());
    }
  }
  const std::string_view propre = socle::rogner(entree.texte);
  // The offset is taken before any change to the text, as `propre` points into it. The end is cut
  // before the start, while that offset still holds.
  const auto debut = static_cast<std::size_t>(propre.data() - entree.texte.data());
  entree.texte.resize(debut + propre.size());
  entree.texte.erase(0, debut);
  // An answer cut before its first word is the mark alone, without the space that otherwise
  // precedes it.
  if (interrompue)
    entree.texte += entree.texte.empty() ? std::string(REPONSE_INTERROMPUE) : suffixe_interrompue();
}

bool est_entete(std::string_view ligne) {
  return socle::commence_par(ligne, OUVERTURE_ENTETE);
}

bool est_affiche(std::string_view reste) {
  return std::any_of(AFFICHE.begin(), AFFICHE.end(),
                     [&](std::string_view prefixe) { return socle::commence_par(reste, prefixe); });
}

// A grid line has no separator of its own, so its label begins with "Grille" and the prefix test
// excludes it; the reminder label is not in that list and needs its own comparison.
bool est_parole_entendue(const EntreeJournal& entree) {
  return entree.genre == GenreEntree::interlocuteur && entree.qui != RAPPEL &&
         !est_affiche(entree.qui);
}

std::string entete_journal(std::string_view libelle, std::string_view date, std::string_view mode) {
  return fmt::format("=== {} · {} · usage={} ===", sur_une_ligne(libelle), sur_une_ligne(date),
                     sur_une_ligne(mode));
}

std::string libelle_simulation(std::string_view titre) {
  return fmt::format("Simulation · {}", titre);
}

bool journal_d_entrainement(std::string_view texte) {
  return socle::commence_par(texte, DEBUT_SIMULATION);
}

// Stops at the first " · ", so a training header gives "Simulation" without the title. With no
// such separator, all that follows the opening is returned.
std::string_view libelle_de_l_entete(std::string_view ligne) {
  if (!est_entete(ligne)) return {};
  const std::string_view apres = ligne.substr(OUVERTURE_ENTETE.size());
  return apres.substr(0, apres.find(" · "));
}

std::optional<std::string_view> usage_de_l_entete(std::string_view ligne) {
  // The end is trimmed first because the pattern wants "===" as the last characters.
  const auto trouvee = motif_usage_final().chercher(socle::rogner_fin(ligne));
  if (!trouvee) return std::nullopt;
  return trouvee->groupe(1);
}

// The text goes in as it is, so callers whose entry must hold on one line flatten it first.
std::string ligne_journal(std::string_view heure, std::string_view libelle,
                          std::string_view texte) {
  return fmt::format("[{}] {}{}{}", heure, sur_une_ligne(libelle), SEPARATEUR, texte);
}

// The question needs no flattening here: it is part of the label, which ligne_journal puts on one
// line.
std::string ligne_fiche(std::string_view heure, std::string_view question, double ressemblance,
                        std::string_view reponse) {
  return ligne_journal(heure,
                       fmt::format("{} « {} » (ressemblance {})", PREFIXE_FICHE, question,
                                   socle::repr_flottant(ressemblance)),
                       sur_une_ligne(reponse));
}

std::string ligne_document(std::string_view heure, std::string_view document,
                           std::string_view passage) {
  return ligne_journal(heure, fmt::format("{} « {} »", PREFIXE_DOCUMENT, document),
                       sur_une_ligne(passage));
}

std::string ligne_recette(std::string_view heure, std::string_view titre,
                          std::string_view resultat) {
  return ligne_journal(heure, fmt::format("{} « {} »", PREFIXE_RECETTE, titre),
                       sur_une_ligne(resultat));
}

std::string ligne_grille(std::string_view heure, std::string_view question) {
  // Written without ligne_journal, which would add a separator after the label.
  return fmt::format("[{}] Grille « {} » posée", heure, sur_une_ligne(question));
}

std::string ligne_rappel(std::string_view heure, std::vector<std::string> cles) {
  // Sorts the function's own copy by whole key, so the part before the bar counts first: "fiche|A"
  // and "document|B" give "B ; A". It must precede the loop, whose views point into these strings.
  std::sort(cles.begin(), cles.end());
  std::vector<std::string_view> titres;
  for (const std::string& cle : cles) {
    // Only the first bar cuts, so a title may contain others; a key without a bar is shown whole.
    const std::size_t barre = cle.find('|');
    titres.push_back(barre == std::string::npos ? std::string_view(cle)
                                                : std::string_view(cle).substr(barre + 1));
  }
  return ligne_journal(heure, RAPPEL, sur_une_ligne(socle::joindre(titres, " ; ")));
}

std::string ligne_note(std::string_view heure, std::string_view note) {
  return ligne_journal(heure, NOTE, sur_une_ligne(note));
}

std::string ligne_ma_question(std::string_view heure, std::string_view question) {
  return ligne_journal(heure, MA_QUESTION, sur_une_ligne(question));
}

// Rounded to one decimal: 1.26 is written "1.3", and that is the value read back.
std::string suffixe_latence(double secondes) {
  return fmt::format("   [premiers mots en {:.1f} s]", secondes);
}

std::string suffixe_interrompue() {
  return fmt::format(" {}", REPONSE_INTERROMPUE);
}

}  // namespace copilote
