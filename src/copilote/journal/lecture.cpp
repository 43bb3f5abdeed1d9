/*
 * Reads journals back from their text: into entries, into a time for each entry, into a said and a
 * shown part, into the user's notes, and into the mode and debrief that go with a journal. The
 * text is first split into lines by lignes_du_journal, and a line that opens no entry continues
 * the one above it, so lines must be handled in file order. The lines are views, so the text they
 * come from has to outlive them. Failures differ by function: some throw to the caller, others
 * give none or a shorter list.
 */
#include "copilote/journal/lecture.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "copilote/chemins.hpp"
#include "copilote/journal/noms.hpp"
#include "copilote/modes.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::int64_t JOUR = 24 * 3600;
/// How far before the identifier's time a first entry may lie: a journal's name moves on a
/// second for each name already taken.
constexpr std::int64_t RECUL_DE_LA_PREMIERE = 5 * 60;

/// Seconds since midnight of a "HH:MM:SS" time; none for a time that no clock shows.
std::optional<std::int64_t> secondes_du_jour(std::string_view heure) {
  // The exact length makes the reads at positions 0 to 7 valid.
  if (heure.size() != 8) return std::nullopt;
  const auto deux = [&](std::size_t i) -> int {
    const char a = heure[i], b = heure[i + 1];
    // 99 is above all three limits tested below, so a single character that is not a digit rejects
    // the whole time.
    if (a < '0' || a > '9' || b < '0' || b > '9') return 99;
    return (a - '0') * 10 + (b - '0');
  };
  const int h = deux(0), m = deux(3), s = deux(6);
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  // "01:02:03" gives 3600 + 120 + 3 = 3723.
  return std::int64_t{h} * 3600 + m * 60 + s;
}

// The pattern is built on the first call and then reused. Group 1 is the note's text, which must
// have at least one character.
const socle::Motif& motif_note() {
  static const socle::Motif motif(fmt::format(R"(^\[\d\d:\d\d:\d\d\] {} : (.+)$)", NOTE));
  return motif;
}

}  // namespace

std::vector<EntreeJournal> entrees_du_texte(std::string_view texte) {
  return entrees_des_lignes(lignes_du_journal(texte));
}

std::vector<EntreeJournal> entrees_des_lignes(const std::vector<std::string_view>& lignes) {
  std::vector<EntreeJournal> entrees;
  for (const std::string_view ligne : lignes) {
    // A line that opens no entry is added to the latest one after a newline. Header lines, and
    // lines that come before the first entry, are dropped.
    if (auto entree = lire_entree(ligne)) {
      entrees.push_back(std::move(*entree));
    } else if (!entrees.empty() && !est_entete(ligne)) {
      entrees.back().texte += '\n';
      entrees.back().texte += ligne;
    }
  }
  // Entries are completed in a second pass because an entry's text is whole only once the next one
  // has begun or the lines have run out.
  for (EntreeJournal& entree : entrees) achever_entree(entree);
  return entrees;
}

std::vector<EntreeJournal> lire_journal(const std::filesystem::path& fichier) {
  // The text read is a temporary that dies when the return completes, so the entries must not keep
  // views into it.
  return entrees_du_texte(socle::lire_texte(fichier));
}

std::vector<std::optional<std::int64_t>> instants_des_entrees(
    const std::vector<EntreeJournal>& entrees, std::optional<std::int64_t> depart) {
  std::vector<std::optional<std::int64_t>> instants;
  instants.reserve(entrees.size());
  std::optional<std::int64_t> precedent = depart;
  bool premiere = true;
  for (const EntreeJournal& entree : entrees) {
    const std::optional<std::int64_t> horloge = secondes_du_jour(entree.heure);
    if (!horloge) {
      // The empty slot keeps the result index for index with `entrees`, as callers expect.
      // `precedent` and `premiere` stay as they were, so the next readable time is judged as if
      // this entry were not there.
      instants.emplace_back();
      continue;
    }
    if (!precedent) precedent = *horloge;
    // `precedent` can lie past midnight or below zero; the double modulo brings it back to
    // 0..86399 before the clocks are compared. 90000 gives 3600 and -60 gives 86340.
    std::int64_t pas = *horloge - (*precedent % JOUR + JOUR) % JOUR;
    // With `depart` at 23:50:00 (85800), a first entry at 00:10:00 (600) has a step of -85200,
    // which becomes 1200: twenty minutes later. One at 23:48:00 keeps its step of -120, being
    // within the five minutes allowed.
    if (premiere) {
      // The exchange starts at `depart`: its first entry comes after it, however long the
      // application stayed idle, or a moment before it.
      if (pas < -RECUL_DE_LA_PREMIERE)
        pas += JOUR;
      else if (pas >= JOUR - RECUL_DE_LA_PREMIERE)
        pas -= JOUR;
      premiere = false;
    } else if (pas > JOUR / 2) {
      // From 00:01:00 to 23:59:30 the raw step is 86310, which becomes -90: an entry from just
      // before midnight.
      pas -= JOUR;
    } else if (pas < -JOUR / 2) {
      // From 23:59:00 to 00:01:00 the raw step is -86280, which becomes 120.
      pas += JOUR;
    }
    // Steps add up without wrapping, so a time after midnight exceeds 86400 and two results can be
    // subtracted directly.
    precedent = *precedent + pas;
    instants.push_back(precedent);
  }
  return instants;
}

std::pair<std::string, std::string> separer_journal(std::string_view texte) {
  std::vector<std::string_view> dit;
  std::vector<std::string_view> montre;
  // The side that took the latest entry. It is null before the first entry and again after a
  // header, and continuation lines met then are left out of both sides.
  std::vector<std::string_view>* cible = nullptr;
  for (const std::string_view ligne : lignes_du_journal(texte)) {
    if (est_entete(ligne)) {
      dit.push_back(ligne);
      cible = nullptr;
    } else if (const auto entree = ligne_horodatee(ligne)) {
      cible = est_affiche(entree->reste) ? &montre : &dit;
      cible->push_back(ligne);
    } else if (cible != nullptr) {
      cible->push_back(ligne);
    }
  }
  return {socle::joindre(dit, "\n"), socle::joindre(montre, "\n")};
}

std::vector<std::string> notes_du_journal(std::string_view texte) {
  std::vector<std::string> notes;
  for (const std::string_view ligne : lignes_du_journal(texte))
    if (const auto note = motif_note().au_debut(ligne))
      notes.emplace_back(socle::rogner(note->groupe(1)));
  return notes;
}

std::optional<std::string> mode_du_journal(const std::filesystem::path& journal) {
  std::string texte;
  try {
    texte = socle::lire_texte(journal);
  } catch (const socle::ErreurFichier&) {
    return std::nullopt;
  }
  const std::vector<std::string_view> lignes = lignes_du_journal(texte);
  const auto usage = lignes.empty() ? std::nullopt : usage_de_l_entete(lignes.front());
  // A header naming a mode that mode() does not know counts as naming none.
  if (!usage || mode(*usage) == nullptr) return std::nullopt;
  return std::string(*usage);
}

std::vector<std::filesystem::path> journaux_du_dossier() {
  std::vector<std::filesystem::path> trouves;
  std::error_code erreur;
  // The error_code forms report a failure instead of throwing. An error ends the walk, and the
  // paths found up to then are still sorted and returned.
  for (std::filesystem::directory_iterator entree(chemins().appels, erreur);
       !erreur && entree != std::filesystem::directory_iterator(); entree.increment(erreur))
    if (entree->path().extension() == ".txt") trouves.push_back(entree->path());
  // Names start with zero-padded year, month, day and time, so descending text order is newest
  // first.
  std::sort(trouves.begin(), trouves.end(),
            [](const std::filesystem::path& a, const std::filesystem::path& b) {
              return socle::texte_du_chemin(a.filename()) > socle::texte_du_chemin(b.filename());
            });
  return trouves;
}

std::optional<socle::Json> lire_debrief(const std::filesystem::path& journal) {
  const std::filesystem::path fichier = fichier_debrief(journal);
  std::error_code erreur;
  const bool present = std::filesystem::exists(fichier, erreur);
  // a folder that cannot be searched is no absent debrief: its error reaches the caller
  if (erreur)
    throw socle::ErreurFichier(fmt::format("Le compte rendu « {} » ne peut pas être lu : {}",
                                           socle::texte_du_chemin(fichier), erreur.message()));
  if (!present) return std::nullopt;
  // Raw bytes are read so that invalid UTF-8 can be detected here and refused. A failed read is
  // not caught and reaches the caller.
  const std::string octets = socle::lire_octets(fichier);
  if (!socle::est_utf8_valide(octets)) return std::nullopt;
  try {
    return socle::lire_json(octets);
  } catch (const socle::ErreurJson&) {
    return std::nullopt;
  }
}

socle::Json entree_en_json(const EntreeJournal& entree) {
  socle::Json e{{"heure", entree.heure},
                {"genre", std::string(nom_du_genre(entree.genre))},
                {"qui", entree.qui},
                {"texte", entree.texte}};
  if (entree.latence) e["latence"] = *entree.latence;
  return e;
}

}  // namespace copilote
