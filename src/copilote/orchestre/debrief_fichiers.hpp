#pragma once

#include <exception>
#include <filesystem>

#include "socle/json.hpp"

/// The two files of an exchange's debrief beside its journal: the record as JSON, which the
/// application reads back, and its readable report in Markdown. Nothing else writes them.
namespace copilote {

/// The record with the shapes that its readers rely on, whatever the AI sent: every list a
/// list (null gives []), each to-do item {"texte", "fait"}, the title, summary and next step
/// texts, the mail {"objet", "corps"}.
void normaliser_debrief(socle::Json& d);

/// Writes both files from `d`, the JSON one first. A failure of the report is kept in `rapport`
/// when one is given, else thrown. Throws socle::ErreurFichierAbsent, with nothing left
/// written, when the journal is gone (before or while writing): no debrief outlives its
/// exchange. The caller holds the exchange's files lock.
void ecrire_debrief(const std::filesystem::path& journal, const socle::Json& d,
                    std::exception_ptr* rapport = nullptr);

}  // namespace copilote
