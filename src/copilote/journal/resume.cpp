#include "copilote/journal/resume.hpp"

#include <fmt/format.h>

#include <chrono>

#include "copilote/journal/lecture.hpp"
#include "copilote/journal/noms.hpp"
#include "copilote/journal/valeurs.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::int64_t JOUR = 24 * 3600;

std::chrono::sys_days jour_civil(int annee, int mois, int jour) {
  return std::chrono::year_month_day{std::chrono::year{annee},
                                     std::chrono::month{static_cast<unsigned>(mois)},
                                     std::chrono::day{static_cast<unsigned>(jour)}};
}

bool date_reelle(const Identifiant& id) {
  const std::chrono::year_month_day date{std::chrono::year{id.annee},
                                         std::chrono::month{static_cast<unsigned>(id.mois)},
                                         std::chrono::day{static_cast<unsigned>(id.jour)}};
  return id.annee >= 1 && date.ok() && id.heure < 24 && id.minute < 60 && id.seconde < 60;
}

/// Seconds since midnight of a "HH:MM:SS" time; none for a time that no clock shows.
std::optional<std::int64_t> secondes_du_jour(std::string_view heure) {
  if (heure.size() != 8) return std::nullopt;
  const auto deux = [&](std::size_t i) -> int {
    const char a = heure[i], b = heure[i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 99;
    return (a - '0') * 10 + (b - '0');
  };
  const int h = deux(0), m = deux(3), s = deux(6);
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return std::int64_t{h} * 3600 + m * 60 + s;
}

/// Minutes, a half going to the even neighbour.
std::int64_t minutes_arrondies(std::int64_t secondes) {
  const std::int64_t minutes = secondes / 60, reste = secondes % 60;
  if (reste > 30 || (reste == 30 && minutes % 2 == 1)) return minutes + 1;
  return minutes;
}

/// From the identifier's time to the last entry's, a day added each time a clock reads earlier
/// than the one before it: an exchange that passes midnight keeps its length.
std::int64_t duree(const Identifiant& id, const std::vector<EntreeJournal>& entrees) {
  const std::int64_t debut = std::int64_t{id.heure} * 3600 + id.minute * 60 + id.seconde;
  std::int64_t precedente = debut, jours = 0;
  std::optional<std::int64_t> derniere;
  for (const EntreeJournal& entree : entrees) {
    const auto horloge = secondes_du_jour(entree.heure);
    if (!horloge) continue;
    if (*horloge < precedente) ++jours;
    precedente = *horloge;
    derniere = horloge;
  }
  if (!derniere) return 0;
  return std::max<std::int64_t>(0, minutes_arrondies(jours * JOUR + *derniere - debut));
}

std::string libelle_du_jour(const Identifiant& id, const socle::DateLocale& aujourd_hui) {
  const std::chrono::sys_days jour = jour_civil(id.annee, id.mois, id.jour);
  const unsigned semaine = std::chrono::weekday{jour}.iso_encoding() - 1;
  std::string nom =
      fmt::format("{} {} {}", JOURS[semaine], id.jour, MOIS[static_cast<std::size_t>(id.mois - 1)]);
  const auto ecart =
      (jour_civil(aujourd_hui.annee, aujourd_hui.mois, aujourd_hui.jour) - jour).count();
  if (ecart == 0) return "Aujourd'hui · " + nom;
  if (ecart == 1) return "Hier · " + nom;
  // The names are lower-case ASCII: only the first letter changes.
  nom[0] = static_cast<char>(nom[0] - 'a' + 'A');
  return nom;
}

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
  if (!id || !date_reelle(*id)) return std::nullopt;

  const std::string texte = socle::lire_texte(fichier);
  const std::vector<std::string_view> lignes = lignes_du_journal(texte);
  const std::vector<EntreeJournal> entrees = entrees_des_lignes(lignes);

  ResumeEchange resume;
  resume.id = tige;
  resume.jour = fmt::format("{:04}-{:02}-{:02}", id->annee, id->mois, id->jour);
  resume.jour_libelle = libelle_du_jour(*id, aujourd_hui);
  resume.debut = fmt::format("{:02}:{:02}", id->heure, id->minute);
  resume.fin = entrees.empty() ? resume.debut : std::string(socle::debut(entrees.back().heure, 5));
  resume.duree = duree(*id, entrees);
  if (!lignes.empty()) resume.mode = libelle_de_l_entete(lignes.front());
  for (const EntreeJournal& entree : entrees)
    if (entree.genre == GenreEntree::suggestion || entree.genre == GenreEntree::complement ||
        entree.genre == GenreEntree::fiche || entree.genre == GenreEntree::document)
      ++resume.reponses;
  resume.phrases = static_cast<std::int64_t>(entrees.size());
  resume.apercu = apercu(entrees);
  std::error_code erreur;
  resume.compte_rendu = std::filesystem::exists(fichier_compte_rendu(fichier), erreur);
  lire_le_debrief(resume, fichier);
  return resume;
}

}  // namespace copilote
