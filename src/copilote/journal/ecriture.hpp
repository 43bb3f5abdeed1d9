#pragma once

#include <filesystem>
#include <string_view>

#include "socle/horloge.hpp"

/// The changes made to a journal file: lines appended, and the header's mode rewritten. They
/// happen one at a time in the whole process, so that no rewrite loses an appended line.
namespace copilote {

/// Appends `ligne` (the finished line, continuation lines included) and a line end, whole or not
/// at all. A journal that does not exist yet, or is empty, first gets its header, with
/// `libelle`, the date `maintenant` and `mode`, in the same writing: a journal never begins
/// without it. Throws socle::ErreurFichier; what was already written stays.
void ajouter_au_journal(const std::filesystem::path& journal, std::string_view ligne,
                        std::string_view libelle, std::string_view mode,
                        const socle::DateLocale& maintenant);

/// Appends `ligne` and a line end, whole or not at all, to a journal that exists; false, with
/// nothing written, when it does not (a journal deleted since it was read stays deleted). Throws
/// socle::ErreurFichier.
bool prolonger_journal(const std::filesystem::path& journal, std::string_view ligne);

/// Makes the header's usage part name `mode`, adding one when the header has none. A file whose
/// first line is no header, or whose header is damaged, stays as it is; every other line is
/// kept byte for byte. Throws std::invalid_argument for a key that is no mode, and
/// socle::ErreurFichier.
void changer_mode_du_journal(const std::filesystem::path& journal, std::string_view mode);

}  // namespace copilote
