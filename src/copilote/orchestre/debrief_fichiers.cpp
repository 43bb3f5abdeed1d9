// The debrief's two files beside the journal, and the shapes of the record they hold.
#include "copilote/orchestre/debrief_fichiers.hpp"

#include <array>
#include <string_view>
#include <system_error>

#include "copilote/journal/noms.hpp"
#include "copilote/journal/rapport.hpp"
#include "copilote/journal/resume.hpp"
#include "copilote/journal/valeurs.hpp"
#include "socle/fichiers.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 9> LISTES{
    "decisions", "a_faire",   "points_cles",   "idees",          "questions_ouvertes",
    "signaux",   "questions", "ameliorations", "notes_enrichies"};
constexpr std::array<std::string_view, 3> TEXTES{"titre", "resume", "prochaine_etape"};

constexpr std::string_view JOURNAL_SUPPRIME = "Le journal de cet échange a été supprimé.";

// A lone value is wrapped whole, so "x" gives ["x"] and an object becomes the single element of a
// list, not a list of its fields.
socle::Json en_liste(const socle::Json& valeur) {
  if (valeur.is_null()) return socle::Json::array();
  if (valeur.is_array()) return valeur;
  return socle::Json::array({valeur});
}

// A bare value becomes the text of a task not yet done. An object is copied first, so keys other
// than `texte` and `fait` survive.
socle::Json tache(const socle::Json& item) {
  if (!item.is_object()) return {{"texte", texte_de_valeur(item)}, {"fait", false}};
  socle::Json t = item;
  t["texte"] = texte_de_valeur(item.value("texte", socle::Json()));
  t["fait"] = valeur_renseignee(item.value("fait", socle::Json()));
  return t;
}

// The error code overload does not throw on a failed lookup: it returns false, so a journal that
// cannot be examined counts as absent.
bool journal_present(const fs::path& journal) {
  std::error_code erreur;
  return fs::exists(journal, erreur);
}

socle::Json date_du_rapport(const fs::path& journal) {
  const auto resume = resume_echange(journal, socle::date_locale(socle::Horloge::date()));
  return resume ? resume_en_json(*resume) : socle::Json::object();
}

}  // namespace

void normaliser_debrief(socle::Json& d) {
  for (const std::string_view cle : TEXTES) d[cle] = texte_de_valeur(d.value(cle, socle::Json()));
  // Only `a_faire` is created when missing, since the loop below walks it; the other lists stay
  // absent if the record lacks them.
  for (const std::string_view cle : LISTES)
    if (d.contains(cle) || cle == "a_faire") d[cle] = en_liste(d.value(cle, socle::Json()));
  // Null items are dropped here: [null, "x"] gives a single task with the text "x".
  socle::Json taches = socle::Json::array();
  for (const socle::Json& item : d["a_faire"])
    if (!item.is_null()) taches.push_back(tache(item));
  d["a_faire"] = std::move(taches);
  // A null or empty mail loses its key, so a present `mail` has both fields. A plain text becomes
  // the body, with an empty subject.
  if (d.contains("mail")) {
    const socle::Json mail = d["mail"];
    if (mail.is_null() || (mail.is_object() && mail.empty()))
      d.erase("mail");
    else if (mail.is_object())
      d["mail"] = {{"objet", texte_de_valeur(mail.value("objet", socle::Json()))},
                   {"corps", texte_de_valeur(mail.value("corps", socle::Json()))}};
    else
      d["mail"] = {{"objet", ""}, {"corps", texte_de_valeur(mail)}};
  }
}

void ecrire_debrief(const fs::path& journal, const socle::Json& d, std::exception_ptr* rapport) {
  if (!journal_present(journal)) throw socle::ErreurFichierAbsent(std::string(JOURNAL_SUPPRIME));
  const fs::path json = fichier_debrief(journal);
  const fs::path lisible = fichier_debrief_lisible(journal);
  // Outside the `try`: if the JSON cannot be written, the exception leaves at once, `rapport`
  // stays untouched and the report is not attempted.
  socle::remplacer_fichier(json, socle::ecrire_json(d, {.retrait = 1, .ascii = false}));
  try {
    socle::remplacer_fichier(lisible, debrief_en_markdown(d, date_du_rapport(journal)));
  } catch (...) {
    // Once stored, the failure does not end the call: the JSON file stays and the journal is still
    // checked below.
    if (!rapport) throw;
    *rapport = std::current_exception();
  }
  // Deleted while we wrote: what we wrote goes with it.
  if (!journal_present(journal)) {
    // With an error code, a failed removal cannot throw in place of the exception below.
    std::error_code erreur;
    fs::remove(json, erreur);
    fs::remove(lisible, erreur);
    throw socle::ErreurFichierAbsent(std::string(JOURNAL_SUPPRIME));
  }
}

}  // namespace copilote
