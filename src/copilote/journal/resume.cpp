/*
 * Builds the summary of one exchange from its journal's name, its text and the debrief beside it.
 * The name gives the day and the start, the entries give the end, length, counts and preview, and
 * the debrief adds its title, note, mood and open tasks. The name is checked first, because the
 * date helpers rely on a real date. Times are counted from the name's own time, so an exchange
 * that runs past midnight keeps its true length.
 */
#include "copilote/journal/resume.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "copilote/journal/lecture.hpp"
#include "copilote/journal/noms.hpp"
#include "copilote/journal/valeurs.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

// The date must exist: nothing here rejects a 31 February. The journal's date has passed
// date_reelle by the time it arrives.
std::chrono::sys_days jour_civil(int annee, int mois, int jour) {
  return std::chrono::year_month_day{std::chrono::year{annee},
                                     std::chrono::month{static_cast<unsigned>(mois)},
                                     std::chrono::day{static_cast<unsigned>(jour)}};
}

// The name's form alone does not make a date. ok() refuses 2023-02-29, for example, and the year
// is tested apart because chrono accepts year 0.
bool date_reelle(const Identifiant& id) {
  const std::chrono::year_month_day date{std::chrono::year{id.annee},
                                         std::chrono::month{static_cast<unsigned>(id.mois)},
                                         std::chrono::day{static_cast<unsigned>(id.jour)}};
  return id.annee >= 1 && date.ok() && id.heure < 24 && id.minute < 60 && id.seconde < 60;
}

/// Minutes, a half going to the even neighbour.
std::int64_t minutes_arrondies(std::int64_t secondes) {
  // 90 seconds is one minute and a half, and odd 1 goes up to 2; 150 seconds is two and a half,
  // and even 2 stays.
  const std::int64_t minutes = secondes / 60, reste = secondes % 60;
  if (reste > 30 || (reste == 30 && minutes % 2 == 1)) return minutes + 1;
  return minutes;
}

/// The entry written at the latest time, which an AI answer written after it may not be.
struct Derniere {
  // Points into the vector given to derniere_entree, which must outlive it. Null when no entry has
  // a readable time.
  const EntreeJournal* entree = nullptr;
  std::int64_t secondes = 0;  ///< from the identifier's time
};

Derniere derniere_entree(const Identifiant& id, const std::vector<EntreeJournal>& entrees) {
  const std::int64_t debut = std::int64_t{id.heure} * 3600 + id.minute * 60 + id.seconde;
  const std::vector<std::optional<std::int64_t>> instants = instants_des_entrees(entrees, debut);
  Derniere derniere;
  for (std::size_t i = 0; i < entrees.size(); ++i) {
    if (!instants[i]) continue;
    // Can be negative, since a first entry may lie a few minutes before the time in the name.
    const std::int64_t secondes = *instants[i] - debut;
    // With >=, the later line wins when two entries share a time. The null test accepts the first
    // readable entry even when its offset is negative.
    if (derniere.entree == nullptr || secondes >= derniere.secondes)
      derniere = {&entrees[i], secondes};
  }
  return derniere;
}

std::string libelle_du_jour(const Identifiant& id, const socle::DateLocale& aujourd_hui) {
  const std::chrono::sys_days jour = jour_civil(id.annee, id.mois, id.jour);
  // iso_encoding runs from 1 for Monday to 7 for Sunday, so JOURS is indexed from Monday as 0.
  // MOIS is indexed from January as 0 in the same way.
  const unsigned semaine = std::chrono::weekday{jour}.iso_encoding() - 1;
  std::string nom =
      fmt::format("{} {} {}", JOURS[semaine], id.jour, MOIS[static_cast<std::size_t>(id.mois - 1)]);
  // Counts calendar days, not hours: an exchange at 23:59 is "Hier" two minutes later. A day still
  // to come gives a negative number and gets its plain name.
  const auto ecart =
      (jour_civil(aujourd_hui.annee, aujourd_hui.mois, aujourd_hui.jour) - jour).count();
  if (ecart == 0) return "Aujourd'hui · " + nom;
  if (ecart == 1) return "Hier · " + nom;
  // The names are lower-case ASCII: only the first letter changes.
  nom[0] = static_cast<char>(nom[0] - 'a' + 'A');
  return nom;
}

// The first heard entry with a "?" is preferred wherever it stands; failing that, the first heard
// entry serves.
std::string apercu(const std::vector<EntreeJournal>& entrees) {
  const EntreeJournal* premiere = nullptr;
  for (const EntreeJournal& entree : entrees) {
    if (!est_parole_entendue(entree)) continue;
    if (entree.texte.find('?') != std::string::npos) return entree.texte;
    if (premiere == nullptr) premiere = &entree;
  }
  return premiere != nullptr ? premiere->texte : "Aucune phrase captée";
}

void lire_le_debrief(ResumeEchange& resume, const std::filesystem::path& fichier) {
  const std::optional<socle::Json> debrief = lire_debrief(fichier);
  // A debrief that is not an object, or is an empty one, leaves the summary as if there were none.
  // An unreadable file throws instead, and the exception passes through resume_echange.
  if (!debrief || !debrief->is_object() || debrief->empty()) return;
  resume.debrief = true;
  resume.titre = champ_de(*debrief, "titre");
  resume.note = champ_de(*debrief, "note");
  resume.humeur = champ_de(*debrief, "humeur");
  for (const socle::Json& item : liste_de(champ_de(*debrief, "a_faire")))
    if (item.is_object() && !valeur_renseignee(champ_de(item, "fait"))) ++resume.a_faire_restants;
}

}  // namespace

std::optional<ResumeEchange> resume_echange(const std::filesystem::path& fichier,
                                            const socle::DateLocale& aujourd_hui) {
  const std::string tige = socle::texte_du_chemin(fichier.stem());
  const std::optional<Identifiant> id = lire_identifiant(tige);
  // Judged from the name alone, so a file with another name gives none without being read.
  if (!id || !date_reelle(*id)) return std::nullopt;

  // `lignes` holds views into this string, so it must live to the end of the function. A failed
  // read throws.
  const std::string texte = socle::lire_texte(fichier);
  const std::vector<std::string_view> lignes = lignes_du_journal(texte);
  const std::vector<EntreeJournal> entrees = entrees_des_lignes(lignes);

  ResumeEchange resume;
  resume.id = tige;
  resume.jour = fmt::format("{:04}-{:02}-{:02}", id->annee, id->mois, id->jour);
  resume.jour_libelle = libelle_du_jour(*id, aujourd_hui);
  resume.debut = fmt::format("{:02}:{:02}", id->heure, id->minute);
  const Derniere derniere = derniere_entree(*id, entrees);
  // When no entry has a readable time, the last entry written supplies the end as its time is
  // spelled; with no entries, the end equals the start.
  const EntreeJournal* fin = derniere.entree != nullptr ? derniere.entree
                             : entrees.empty()          ? nullptr
                                                        : &entrees.back();
  resume.fin = fin != nullptr ? std::string(socle::debut(fin->heure, 5)) : resume.debut;
  // The length is set only from a readable time. Raising it to 0 covers an exchange whose latest
  // entry comes before the time in the name.
  if (derniere.entree != nullptr)
    resume.duree = std::max<std::int64_t>(0, minutes_arrondies(derniere.secondes));
  if (!lignes.empty()) resume.mode = libelle_de_l_entete(lignes.front());
  // These four kinds count as answers; entries of any other kind add only to `phrases`.
  for (const EntreeJournal& entree : entrees)
    if (entree.genre == GenreEntree::suggestion || entree.genre == GenreEntree::complement ||
        entree.genre == GenreEntree::fiche || entree.genre == GenreEntree::document)
      ++resume.reponses;
  resume.phrases = static_cast<std::int64_t>(entrees.size());
  resume.apercu = apercu(entrees);
  std::error_code erreur;
  // A failed check reads as no report, so it does not stop the summary.
  resume.compte_rendu = std::filesystem::exists(fichier_compte_rendu(fichier), erreur);
  lire_le_debrief(resume, fichier);
  return resume;
}

socle::Json resume_en_json(const ResumeEchange& r) {
  // titre, note and humeur are the debrief's own JSON values, passed on without conversion to
  // text.
  return socle::Json{{"id", r.id},
                     {"jour", r.jour},
                     {"jour_libelle", r.jour_libelle},
                     {"debut", r.debut},
                     {"fin", r.fin},
                     {"duree", r.duree},
                     {"mode", r.mode},
                     {"reponses", r.reponses},
                     {"phrases", r.phrases},
                     {"apercu", r.apercu},
                     {"compte_rendu", r.compte_rendu},
                     {"debrief", r.debrief},
                     {"titre", r.titre},
                     {"note", r.note},
                     {"humeur", r.humeur},
                     {"a_faire_restants", r.a_faire_restants}};
}

}  // namespace copilote
