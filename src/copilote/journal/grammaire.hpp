#pragma once

#include <array>
#include <string_view>

#include "socle/motif.hpp"

namespace copilote {

/// The speaker label of the user's own notes among the journal lines.
inline constexpr std::string_view NOTE = "Note";

/// Labels of what was shown to the user rather than said.
inline constexpr std::array<std::string_view, 8> AFFICHE{
    "Suggestion",  "Complément", "Fiche préparée", "Dans tes documents",
    "Ma question", "À demander", "Recette",        "Grille"};

inline constexpr std::array<std::string_view, 7> JOURS{"lundi",    "mardi",  "mercredi", "jeudi",
                                                       "vendredi", "samedi", "dimanche"};
inline constexpr std::array<std::string_view, 12> MOIS{
    "janvier", "février", "mars",      "avril",   "mai",      "juin",
    "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

/// An exchange identifier, the journal file's stem (seconds optional).
const socle::Motif& motif_identifiant_echange();
/// "[HH:MM:SS] text", a journal entry line.
const socle::Motif& motif_ligne_journal();
/// The journal text of a shown prepared answer.
const socle::Motif& motif_fiche_journal();
/// The "[premiers mots en N s]" suffix of an AI answer's line.
const socle::Motif& motif_latence_journal();

}  // namespace copilote
