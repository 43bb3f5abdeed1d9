#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "socle/motif.hpp"

/// The grammar of an exchange journal: a header line "=== label · date · usage=mode ===", then
/// entry lines "[HH:MM:SS] label : text" and the continuation lines of texts that span several
/// lines. Whatever writes or reads a journal line goes through here.
namespace copilote {

/// The speaker label of the user's own notes among the journal lines.
inline constexpr std::string_view NOTE = "Note";
/// The label of the line that names the cards seen again.
inline constexpr std::string_view RAPPEL = "Déjà affichée";
/// The label of the user's own sentences.
inline constexpr std::string_view MOI = "Moi";
/// The label of a question that the user typed for the AI.
inline constexpr std::string_view MA_QUESTION = "Ma question";
/// The labels of an AI answer: an answer, a complement to a prepared answer shown, or a
/// question for the user to ask.
inline constexpr std::string_view SUGGESTION = "Suggestion";
inline constexpr std::string_view COMPLEMENT = "Complément";
inline constexpr std::string_view A_DEMANDER = "À demander";

/// Labels of what was shown to the user rather than said.
inline constexpr std::array<std::string_view, 8> AFFICHE{
    SUGGESTION,  COMPLEMENT, "Fiche préparée", "Dans tes documents",
    MA_QUESTION, A_DEMANDER, "Recette",        "Grille"};

inline constexpr std::array<std::string_view, 7> JOURS{"lundi",    "mardi",  "mercredi", "jeudi",
                                                       "vendredi", "samedi", "dimanche"};
inline constexpr std::array<std::string_view, 12> MOIS{
    "janvier", "février", "mars",      "avril",   "mai",      "juin",
    "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

/// An exchange identifier, the journal file's stem (seconds optional), whole and in ASCII digits.
const socle::Motif& motif_identifiant_echange();
/// "[HH:MM:SS] text", a journal entry line.
const socle::Motif& motif_ligne_journal();
/// The journal text of a shown prepared answer.
const socle::Motif& motif_fiche_journal();
/// The "[premiers mots en N s]" suffix of an AI answer's line.
const socle::Motif& motif_latence_journal();

/// The lines of a journal text, cut wherever the interpreter's `str.splitlines` cuts.
std::vector<std::string_view> lignes_du_journal(std::string_view texte);
/// `texte` with each line break made a space, so that it cannot open a line of its own.
std::string sur_une_ligne(std::string_view texte);

enum class GenreEntree {
  interlocuteur,
  utilisateur,
  moi,
  suggestion,
  complement,
  a_demander,
  note,
  fiche,
  document,
  recette
};
std::string_view nom_du_genre(GenreEntree genre);

/// One entry line of a journal, with its continuation lines.
struct EntreeJournal {
  std::string heure;  ///< as written, "HH:MM:SS"
  GenreEntree genre = GenreEntree::interlocuteur;
  std::string qui;  ///< the label, or the card's question, the document or the recipe
  std::string texte;
  std::optional<double> latence;  ///< seconds to the first words of an AI answer
};

/// An entry line cut at its time: "[HH:MM:SS] rest".
struct LigneHorodatee {
  std::string_view heure;
  std::string_view reste;
};
/// None for a header, a continuation line or any other line.
std::optional<LigneHorodatee> ligne_horodatee(std::string_view ligne);

/// The entry that an entry line opens, its text as the line holds it; none for any other line.
std::optional<EntreeJournal> lire_entree(std::string_view ligne);
/// Once its continuation lines are added: the latency suffix cut off and the text stripped.
void achever_entree(EntreeJournal& entree);

bool est_entete(std::string_view ligne);
/// Whether the rest of an entry line, after its time, is something shown rather than said.
bool est_affiche(std::string_view reste);
/// Whether an entry is what the other party said: reminders and grid lines read back as the
/// other party's kind, but nobody said them.
bool est_parole_entendue(const EntreeJournal& entree);

/// The header line; the label loses its line breaks, so that a meeting title cannot forge lines.
std::string entete_journal(std::string_view libelle, std::string_view date, std::string_view mode);
/// The header label of a training call.
std::string libelle_simulation(std::string_view titre);
/// Whether a journal text is that of a training call.
bool journal_d_entrainement(std::string_view texte);
/// The header's label: its first field. Empty when the line is no header.
std::string_view libelle_de_l_entete(std::string_view ligne);
/// The mode word of the usage part that ends a header line, not yet checked against the modes.
std::optional<std::string_view> usage_de_l_entete(std::string_view ligne);

/// "[heure] libelle : texte"; the label stays on one line, the text may span several.
std::string ligne_journal(std::string_view heure, std::string_view libelle, std::string_view texte);
/// Each line below is one entry whatever its parts hold: they lose their line breaks.
/// A shown prepared answer, its similarity as the interpreter's `repr` writes it.
std::string ligne_fiche(std::string_view heure, std::string_view question, double ressemblance,
                        std::string_view reponse);
std::string ligne_document(std::string_view heure, std::string_view document,
                           std::string_view passage);
std::string ligne_recette(std::string_view heure, std::string_view titre,
                          std::string_view resultat);
/// A grid question asked: its label alone, with no " : " and no text.
std::string ligne_grille(std::string_view heure, std::string_view question);
/// The cards seen again, by their "genre|titre" keys: their titles, in the keys' sorted order.
std::string ligne_rappel(std::string_view heure, std::vector<std::string> cles);
std::string ligne_note(std::string_view heure, std::string_view note);
std::string ligne_ma_question(std::string_view heure, std::string_view question);
/// What ends an AI answer's text when the delay to its first words is known.
std::string suffixe_latence(double secondes);
/// What ends the line of an AI answer cut before its end, after its latency suffix. Readers
/// keep it as part of the answer's text.
inline constexpr std::string_view REPONSE_INTERROMPUE = "(réponse interrompue)";
std::string suffixe_interrompue();

}  // namespace copilote
