#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "copilote/journal/grammaire.hpp"
#include "socle/json.hpp"

/// Journals and their debriefs read back. A journal that is not valid UTF-8 is read leniently,
/// so that one hand-edited file never hides an exchange. Nothing here writes.
namespace copilote {

/// The entries of a journal text, in order.
std::vector<EntreeJournal> entrees_du_texte(std::string_view texte);
/// The same from the text's lines, for a caller that reads them too.
std::vector<EntreeJournal> entrees_des_lignes(const std::vector<std::string_view>& lignes);
/// The entries of a journal file. Throws socle::ErreurFichier.
std::vector<EntreeJournal> lire_journal(const std::filesystem::path& fichier);
/// An entry as the page reads it: {heure, genre, qui, texte} and `latence` when it has one.
socle::Json entree_en_json(const EntreeJournal& entree);

/// Each entry's time in seconds from the midnight before `depart` (seconds since midnight; by
/// default the first entry's time). The first entry is read forward from `depart`, or at most
/// a few minutes before it; each later one as the clock time nearest the one before it: only a
/// step of more than twelve hours, either way, crosses midnight. The lines of a journal are not
/// all written in the order of their times (an AI answer is written when it ends, stamped with
/// the time it was asked). None for an entry whose time no clock shows.
std::vector<std::optional<std::int64_t>> instants_des_entrees(
    const std::vector<EntreeJournal>& entrees, std::optional<std::int64_t> depart = std::nullopt);

/// The lines said (the header, speech, notes, reminders) and those shown, each joined by "\n";
/// continuation lines stay on their entry's side.
std::pair<std::string, std::string> separer_journal(std::string_view texte);
/// The first line of each of the user's notes, stripped, in order.
std::vector<std::string> notes_du_journal(std::string_view texte);

/// The mode key that the journal's header names; none when it names no mode or the file cannot
/// be read.
std::optional<std::string> mode_du_journal(const std::filesystem::path& journal);

/// The files of the journal folder itself whose names end in ".txt", newest first (their names
/// are their start times); none when the folder cannot be listed.
std::vector<std::filesystem::path> journaux_du_dossier();

/// The JSON value of the journal's debrief file; none when there is no such file or it is not
/// JSON in UTF-8. Throws socle::ErreurFichier when it exists but cannot be read.
std::optional<socle::Json> lire_debrief(const std::filesystem::path& journal);

}  // namespace copilote
