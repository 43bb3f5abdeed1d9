// Past exchanges: their list, one read in full, their deletion, and questions on them.
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "beta/usage.hpp"
#include "copilote/chemins.hpp"
#include "copilote/documents/html.hpp"
#include "copilote/erreurs.hpp"
#include "copilote/journal/lecture.hpp"
#include "copilote/journal/noms.hpp"
#include "copilote/journal/resume.hpp"
#include "copilote/journal/valeurs.hpp"
#include "copilote/orchestre/connaissance.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/pont/api.hpp"
#include "copilote/textes.hpp"
#include "hote/trace.hpp"
#include "moteurs/config.hpp"
#include "moteurs/erreurs.hpp"
#include "moteurs/generation.hpp"
#include "plateforme/bureau.hpp"
#include "socle/fichiers.hpp"
#include "socle/motif.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;
using socle::Json;

/// The companions of a journal, by the ending that follows its stem; the journal first.
constexpr std::string_view FINS_D_ECHANGE[] = {".txt", "-compte-rendu.md", "-debrief.json",
                                               "-debrief.md"};

constexpr std::string_view SANS_IA =
    "Connecte une IA dans les Réglages pour interroger tes appels.";
constexpr std::string_view SANS_DEBRIEF =
    "Aucun débrief pour l'instant : termine un échange pour en avoir un.";
// Ends with a separator because demander_historique appends the readable error message to it.
constexpr std::string_view SANS_REPONSE = "L'IA n'a pas répondu : ";
/// The oldest exchanges are cut off beyond this many characters of debriefs.
constexpr std::size_t DEBRIEFS_MAXIMUM = 60000;

// Bounds for mots_cles: the text sent to the AI is cut at this length, and the AI's answer is held
// to six lines. Without the AI, the result has at most four lines of seven words.
constexpr std::size_t MOTS_CLES_TEXTE_MAXIMUM = 3000;
constexpr std::size_t LIGNES_IA_MAXIMUM = 6;
constexpr std::size_t PHRASES_MAXIMUM = 4;
constexpr std::size_t MOTS_PAR_LIGNE = 7;
// Trimmed from the AI's lines so that "- budget" and "• budget" both give "budget".
constexpr std::string_view MARQUES_DE_LISTE = " \t•-*";

/// One journal that cannot be read does not hide the others: it is said, and left out.
void laisser_de_cote(const socle::ErreurFichier& erreur) {
  // Must be called from a catch block, since it hands on the exception in flight. The final period
  // and space of the message are trimmed first, because the sentence added here brings its own.
  signaler_echec("historique",
                 std::string(socle::rogner_fin(erreur.what(), ". ")) +
                     ". Cet échange est laissé hors de l'historique.",
                 std::current_exception());
}

std::optional<ResumeEchange> resume_lisible(const fs::path& journal,
                                            const socle::DateLocale& aujourd_hui) {
  // Only file errors are turned into "no summary"; other exceptions go on to the caller. An empty
  // result also comes from resume_echange itself, for a name that gives no real date.
  try {
    return resume_echange(journal, aujourd_hui);
  } catch (const socle::ErreurFichier& erreur) {
    laisser_de_cote(erreur);
    return std::nullopt;
  }
}

/// Nothing to delete is no failure; a folder of that name is left alone.
void supprimer(const fs::path& fichier) {
  std::error_code erreur;
  // symlink_status looks at the link and not at its target, so a link to a folder is removed as a
  // link while a real folder is kept.
  if (fs::is_directory(fs::symlink_status(fichier, erreur))) return;
  if (fs::remove(fichier, erreur) || !erreur || erreur == std::errc::no_such_file_or_directory)
    return;
  throw socle::ErreurFichier(
      socle::echec_de_fichier("Le fichier", fichier, socle::Operation::supprimer, erreur));
}

/// Where `nom` stands among the kinds of file that "tout effacer" removes; none for another.
std::optional<int> sorte_a_effacer(std::string_view nom) {
  // The journals get 0, which tout_effacer uses to take them in its first pass. The debrief test
  // searches inside the name rather than at its end, so "a-debrief.md.tmp" is matched as well as
  // "a-debrief.md".
  if (nom.ends_with(".txt")) return 0;
  if (nom.ends_with("-compte-rendu.md")) return 1;
  if (nom.find("-debrief.") != std::string_view::npos) return 2;
  return std::nullopt;
}

// ---- the text of past debriefs for a question ----------------------------------------------

std::string texte_de(const Json& debrief, std::string_view cle) {
  return texte_de_valeur(champ_de(debrief, cle));
}

// The heading falls back on the mode when the debrief has no title. The summary and key points
// lines are written even when empty, while the next step, the notes and the to-do items appear
// only if there are some.
std::string bloc_d_echange(const ResumeEchange& resume, const Json& debrief) {
  std::vector<std::string> lignes;
  const std::string titre = texte_de(debrief, "titre");
  lignes.push_back("## " + resume.jour_libelle + " " + resume.debut + " · " +
                   (titre.empty() ? resume.mode : titre));
  lignes.push_back("Résumé : " + texte_de(debrief, "resume"));
  if (valeur_renseignee(champ_de(debrief, "prochaine_etape")))
    lignes.push_back("Prochaine étape : " + texte_de(debrief, "prochaine_etape"));

  const auto puces = [](const Json& liste) {
    std::vector<std::string> sortie;
    for (const Json& element : liste_de(liste)) sortie.push_back("- " + texte_de_valeur(element));
    return socle::joindre(sortie, "\n");
  };
  // An empty list leaves its heading over a blank line.
  lignes.push_back("Ce qui a été dit :\n" + puces(champ_de(debrief, "points_cles")));
  if (const Json& notes = liste_de(champ_de(debrief, "notes")); !notes.empty())
    lignes.push_back("Mes notes :\n" + puces(notes));
  // Only a stored true gives "[x]"; a missing, null or other value leaves the item open, "[ ]".
  if (const Json& a_faire = liste_de(champ_de(debrief, "a_faire")); !a_faire.empty()) {
    std::vector<std::string> taches;
    for (const Json& tache : a_faire)
      taches.push_back(std::string("- [") + (champ_de(tache, "fait") == true ? "x" : " ") + "] " +
                       texte_de(tache, "texte"));
    lignes.push_back("À faire :\n" + socle::joindre(taches, "\n"));
  }
  return socle::joindre(lignes, "\n");
}

/// The blocks of every debriefed exchange, newest first.
std::vector<std::string> blocs_des_debriefs() {
  std::vector<std::string> blocs;
  // The day is taken once, so that all the summaries are dated against the same "today" even if
  // midnight passes during the loop.
  const socle::DateLocale aujourd_hui = socle::date_locale(socle::Horloge::date());
  for (const fs::path& journal : journaux_du_dossier()) {
    std::optional<Json> debrief;
    try {
      debrief = lire_debrief(journal);
    } catch (const socle::ErreurFichier& erreur) {
      laisser_de_cote(erreur);
      continue;
    }
    // An exchange without a debrief, or with an empty one, adds no block, so an empty result means
    // that there is nothing to question.
    if (!debrief || !debrief->is_object() || debrief->empty()) continue;
    if (const std::optional<ResumeEchange> resume = resume_lisible(journal, aujourd_hui))
      blocs.push_back(bloc_d_echange(*resume, *debrief));
  }
  return blocs;
}

Json reponse(bool ok, std::string texte) {
  return Json{{"ok", ok}, {"texte", std::move(texte)}};
}

// Must be called while an exception is being handled, since it inspects the current one. The type
// and the function are noted, not the message.
void noter_l_echec(std::string_view lieu) {
  const hote::trace::Origine origine = hote::trace::origine(std::current_exception());
  beta::noter_erreur(lieu, origine.type, origine.fonction);
}

// ---- keywords -------------------------------------------------------------------------------

std::vector<std::string> lignes_de_l_ia(std::string_view reponse) {
  std::vector<std::string> lignes;
  for (std::string_view ligne : socle::lignes(reponse)) {
    // Lines left empty by the trimming do not count towards the limit.
    const std::string_view propre = socle::rogner(ligne, MARQUES_DE_LISTE);
    if (propre.empty()) continue;
    lignes.emplace_back(propre);
    if (lignes.size() == LIGNES_IA_MAXIMUM) break;
  }
  return lignes;
}

/// The first words of the first sentences, without the AI.
std::vector<std::string> lignes_par_regle(std::string_view texte) {
  // The look-behind cuts after the punctuation and leaves it with its sentence: "Bonjour. Le prix
  // baisse !" gives "Bonjour." and "Le prix baisse !". The pattern is built once, on first use.
  static const socle::Motif fin_de_phrase(R"((?<=[.!?…])\s+)");
  std::vector<std::string> lignes;
  for (std::string_view phrase : fin_de_phrase.couper(texte)) {
    if (socle::rogner(phrase).empty()) continue;
    std::vector<std::string_view> mots = socle::mots(phrase);
    // A ten-word sentence keeps its first seven words; a comma, colon or semicolon left hanging by
    // the cut is trimmed below.
    if (mots.size() > MOTS_PAR_LIGNE) mots.resize(MOTS_PAR_LIGNE);
    lignes.emplace_back(socle::rogner_fin(socle::joindre(mots, " "), ",;:"));
    if (lignes.size() == PHRASES_MAXIMUM) break;
  }
  return lignes;
}

}  // namespace

// A journal whose summary cannot be made is left out, so the list can be shorter than the folder's
// content.
Json Api::historique() const {
  Json liste = Json::array();
  const socle::DateLocale aujourd_hui = socle::date_locale(socle::Horloge::date());
  for (const fs::path& journal : journaux_du_dossier())
    if (const std::optional<ResumeEchange> resume = resume_lisible(journal, aujourd_hui))
      liste.push_back(resume_en_json(*resume));
  return liste;
}

Json Api::echange(const std::string& identifiant) const {
  const fs::path journal = fichier_echange(identifiant);
  // Calls resume_echange directly rather than resume_lisible: for a single exchange asked by name,
  // a read failure must reach the caller instead of being passed over.
  const std::optional<ResumeEchange> resume =
      resume_echange(journal, socle::date_locale(socle::Horloge::date()));
  // A form of identifier that names no real date.
  if (!resume) throw std::invalid_argument(identifiant);
  Json detail = resume_en_json(*resume);
  Json entrees = Json::array();
  for (const EntreeJournal& entree : lire_journal(journal))
    entrees.push_back(entree_en_json(entree));
  const fs::path compte_rendu = fichier_compte_rendu(journal);
  std::error_code erreur;
  // Null when there is no report, and also when its presence cannot be determined, so the key is
  // there in both cases.
  detail["compte_rendu"] =
      fs::exists(compte_rendu, erreur) ? Json(markdown_en_html(compte_rendu).html) : Json();
  detail["entrees"] = std::move(entrees);
  return detail;
}

void Api::supprimer_echange(const std::string& identifiant) const {
  const fs::path journal = fichier_echange(identifiant);
  // Not while its debrief is being saved; one saved later sees the journal gone.
  const std::lock_guard garde(c_.debriefs().fichiers_de(identifiant));
  // The journal goes first in this list. If a companion then fails to be deleted, the exception
  // stops the loop, but the exchange no longer has a journal to be listed by.
  for (std::string_view fin : FINS_D_ECHANGE)
    supprimer(journal.parent_path() / socle::chemin(identifiant + std::string(fin)));
}

void Api::tout_effacer() const {
  // The journals first, so that an exchange half deleted is no longer listed; then the files
  // beside them, listed again: a debrief saved meanwhile is among them, or saw its journal gone
  // and took its files back.
  for (const bool journaux : {true, false}) {
    // The names are gathered before anything is deleted, so the folder does not change under the
    // iterator.
    std::vector<fs::path> fichiers;
    std::error_code erreur;
    // The error is tested before the iterator, because a failed step also moves it to the end; the
    // check after the loop then tells a failure from a complete listing.
    for (fs::directory_iterator entree(chemins().appels, erreur);
         !erreur && entree != fs::directory_iterator(); entree.increment(erreur))
      if (const auto sorte = sorte_a_effacer(socle::texte_du_chemin(entree->path().filename()));
          sorte && (*sorte == 0) == journaux)
        fichiers.push_back(entree->path());
    // A missing folder means that there is nothing to erase, not that the erasing failed.
    if (erreur && erreur != std::errc::no_such_file_or_directory)
      throw socle::ErreurFichier(socle::echec_de_fichier(
          "Le dossier des journaux", chemins().appels, socle::Operation::lire, erreur));
    for (const fs::path& fichier : fichiers) supprimer(fichier);
  }
}

void Api::ouvrir_historique() const {
  plateforme::ouvrir(socle::texte_du_chemin(chemins().appels));
}

// An empty question, a missing AI and a lack of debriefs are answered in that order, before any
// call to the AI. An "ok" of false with an empty text gives the page nothing to say.
Json Api::demander_historique(const std::optional<std::string>& question) const {
  const std::string posee(socle::rogner(question.value_or("")));
  if (posee.empty()) return reponse(false, "");
  if (!moteurs::moteur_configure()) return reponse(false, std::string(SANS_IA));
  const std::vector<std::string> blocs = blocs_des_debriefs();
  if (blocs.empty()) return reponse(false, std::string(SANS_DEBRIEF));

  moteurs::Demande demande;
  demande.consigne = textes::CONSIGNE_HISTORIQUE;
  // The debriefs are cut before the question is appended, so a long history cannot push the
  // question out. As the blocks run from newest to oldest, the cut takes the oldest.
  demande.entree = std::string(socle::debut(socle::joindre(blocs, "\n\n"), DEBRIEFS_MAXIMUM)) +
                   "\n\nQuestion : " + posee;
  demande.modele = "sonnet";
  demande.fonction = "historique";
  // The same token stops the generation and, in the handler, tells a closing application from a
  // real failure.
  const std::stop_token arret = c_.arret();
  std::string texte;
  try {
    texte = moteurs::generer(demande, {}, arret);
  } catch (const std::exception& e) {
    // The application is closing: nobody reads the answer.
    if (arret.stop_requested()) return reponse(false, "");
    // Noted inside the handler, because noter_l_echec reads the exception being handled.
    noter_l_echec("historique");
    return reponse(false, std::string(SANS_REPONSE) + moteurs::message_clair(e.what()));
  }
  // Reached only after a successful answer, so failed questions are not counted under this name.
  beta::noter("historique_question", {{"mode", c_.connaissance().actuel()->cle}});
  return reponse(true, std::string(socle::rogner(texte)));
}

// The AI is tried first when there is one. The rule on the text itself takes over if no AI is
// configured, if the call fails or if its answer holds no usable line.
std::vector<std::string> Api::mots_cles(const std::optional<std::string>& texte) const {
  const std::string_view donne = socle::rogner(texte ? std::string_view(*texte) : "");
  if (donne.empty()) return {};
  if (moteurs::moteur_configure()) {
    moteurs::Demande demande;
    demande.consigne = textes::CONSIGNE_MOTS_CLES;
    demande.entree = std::string(socle::debut(donne, MOTS_CLES_TEXTE_MAXIMUM));
    demande.modele = "haiku";
    demande.effort = "low";
    demande.fonction = "mots_cles";
    const std::stop_token arret = c_.arret();
    try {
      std::vector<std::string> lignes = lignes_de_l_ia(moteurs::generer(demande, {}, arret));
      // An answer made only of blanks or list marks leaves no line, and falls through to the rule.
      if (!lignes.empty()) return lignes;
    } catch (const std::exception&) {
      // When the application is closing, an empty list is returned at once: the failure is not
      // noted and the rule is not applied.
      if (arret.stop_requested()) return {};
      noter_l_echec("mots_cles");
    }
  }
  // Works on the whole trimmed text, not on the shortened copy sent to the AI.
  return lignes_par_regle(donne);
}

}  // namespace copilote
