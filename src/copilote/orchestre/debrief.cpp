// The debrief of an exchange, once it is over: the AI's record, with the analysis of the
// user's answers, or the one computed on the machine; then its files and the page.
#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <future>

#include "beta/usage.hpp"
#include "copilote/journal/debrief.hpp"
#include "copilote/journal/enrichissement.hpp"
#include "copilote/journal/grammaire.hpp"
#include "copilote/journal/lecture.hpp"
#include "copilote/langue/formes.hpp"
#include "copilote/orchestre/debrief_fichiers.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/textes.hpp"
#include "hote/trace.hpp"
#include "moteurs/config.hpp"
#include "moteurs/erreurs.hpp"
#include "moteurs/generation.hpp"
#include "socle/fichiers.hpp"
#include "socle/horloge.hpp"
#include "socle/motif.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

/// What the instructions call the exchange, by mode.
struct Genre {
  std::string_view mode;
  std::string_view description;
};
constexpr std::array<Genre, 4> DEBRIEF_GENRE{{
    {"entretien", "un entretien d'embauche (l'utilisateur est le candidat)"},
    {"commercial", "un appel commercial (l'utilisateur est le commercial)"},
    {"recrutement",
     "un entretien de recrutement (l'utilisateur est le recruteur, il évalue le "
     "candidat)"},
    {"reunion", "une réunion de travail (l'utilisateur y participe)"},
}};

constexpr std::string_view SIMULATION =
    "une simulation d'entraînement à {} : Tavelune jouait l'interlocuteur à voix haute. "
    "Concentre le débrief sur la qualité des réponses de l'utilisateur ; le mail est un exemple "
    "de suivi qu'il pourrait envoyer après un vrai échange de ce type";
constexpr std::string_view ORTHOGRAPHE =
    "\n\nOrthographe exacte des noms propres (corrige leurs variantes dans la transcription) : ";
constexpr std::string_view AFFICHE_PENDANT =
    "\n\nCe que le copilote a affiché à l'utilisateur pendant l'échange (ce n'est PAS ce qui a "
    "été dit) :\n\n";

std::string_view description(std::string_view mode) {
  for (const Genre& g : DEBRIEF_GENRE)
    if (g.mode == mode) return g.description;
  return DEBRIEF_GENRE[1].description;
}

std::string consigne(std::string_view modele, std::string_view genre) {
  static const socle::Motif echange(R"(\{echange\})");
  static const socle::Motif journal(R"(\{journal\})");
  return echange.remplacer(journal.remplacer(modele, textes::JOURNAL_DEBRIEF), genre);
}

std::vector<FicheDeReference> references(const std::vector<Entree>& fiches) {
  std::vector<FicheDeReference> sortie;
  sortie.reserve(fiches.size());
  for (const Entree& f : fiches)
    sortie.push_back({f.question, f.mots_cles.value_or(std::vector<std::string>{})});
  return sortie;
}

void signaler(std::string_view lieu, const std::exception_ptr& erreur) {
  hote::trace::imprimer(erreur);
  const auto origine = hote::trace::origine(erreur);
  beta::noter_erreur(lieu, origine.type, origine.fonction);
}

/// What both requests are sent: the exchange so far, and what the screen showed during it.
struct Journaux {
  std::string dit;
  std::string complet;
};

Journaux journaux(std::string_view texte, const std::string& identifiant,
                  const std::vector<std::string>& noms) {
  const auto [dit, affiche] = separer_journal(texte);
  Journaux j;
  j.dit = fmt::format("Journal de l'échange {} (ce qui a été dit, et les notes) :\n\n{}",
                      identifiant, dit);
  if (!noms.empty()) j.dit += fmt::format("{}{}.", ORTHOGRAPHE, fmt::join(noms, ", "));
  j.complet = j.dit;
  if (!affiche.empty()) j.complet += fmt::format("{}{}", AFFICHE_PENDANT, affiche);
  return j;
}

socle::Json demander(std::string consigne, std::string entree, std::string modele,
                     std::string fonction, std::stop_token arret) {
  moteurs::Demande demande;
  demande.consigne = std::move(consigne);
  demande.entree = std::move(entree);
  demande.modele = std::move(modele);
  demande.fonction = std::move(fonction);
  socle::Json objet = objet_json(moteurs::generer(demande, {}, arret));
  if (!objet.is_object()) throw std::runtime_error("réponse de l'IA illisible");
  return objet;
}

}  // namespace

void Divuzeda::lancer_debrief(const fs::path& journal) {
  const std::string identifiant = socle::texte_du_chemin(journal.stem());
  if (!debriefs_.prendre(identifiant)) return;
  lancer("débrief", [this, journal, identifiant](std::stop_token arret) {
    bool encore = true;
    while (encore) {
      // Whatever happens, the identifier is released, so that the page may ask again.
      hote::trace::essayer([&] { debrief(journal, arret); });
      encore = debriefs_.finir(identifiant) && !arret.stop_requested();
    }
  });
}

void Divuzeda::debrief(const fs::path& journal, std::stop_token arret) {
  const std::string identifiant = socle::texte_du_chemin(journal.stem());
  const double depart = socle::Horloge::secondes();
  const std::string mode =
      mode_du_journal(journal).value_or(std::string(connaissance_.actuel()->cle));
  // A type changed meanwhile makes the record out of date: it is made again instead.
  const auto enregistrer = [&](socle::Json& d) {
    if (!debriefs_.a_refaire(identifiant)) enregistrer_debrief(journal, d, depart);
  };
  std::string panne;
  try {
    if (!moteurs::moteur_configure()) {
      socle::Json d = debrief_local(journal, references(fiches()), std::nullopt, mode);
      enregistrer(d);
      return;
    }
    socle::Json d = debrief_par_l_ia(journal, mode, arret);
    enregistrer(d);
    return;
  } catch (...) {
    if (arret.stop_requested()) return;
    signaler("debrief", std::current_exception());
    panne = socle::rogner_fin(
        moteurs::message_clair(hote::trace::message(std::current_exception())), ".");
  }
  try {
    socle::Json d = debrief_local(journal, references(fiches()), panne, mode);
    enregistrer(d);
  } catch (...) {
    hote::trace::imprimer(std::current_exception());
    evenements_.mettre(
        Evenement::debrief_erreur,
        {{"id", identifiant}, {"message", hote::trace::message(std::current_exception())}});
  }
}

socle::Json Divuzeda::debrief_par_l_ia(const fs::path& journal, const std::string& mode,
                                       std::stop_token arret) {
  const std::string identifiant = socle::texte_du_chemin(journal.stem());
  const std::string texte = socle::lire_texte(journal);
  const bool reunion = mode == "reunion";
  const bool entrainement = journal_d_entrainement(texte);
  const std::string genre = entrainement ? fmt::format(fmt::runtime(SIMULATION), description(mode))
                                         : std::string(description(mode));
  const Journaux j = journaux(texte, identifiant, noms_a_bien_ecrire());

  // The analysis sees what the screen showed as well; the compatible engine takes one request
  // at a time, so there it runs first.
  socle::Json analyse = socle::Json::object();
  std::promise<void> analysee;
  const std::future<void> analyse_finie = analysee.get_future();
  socle::Fil analyste;
  if (!reunion) {
    const std::string_view modele =
        mode == "recrutement" ? textes::DEBRIEF_ANALYSE_RECRUTEMENT : textes::DEBRIEF_ANALYSE;
    analyste =
        socle::Fil("analyse", [&, instruction = consigne(modele, genre)](std::stop_token propre) {
          std::stop_source fin;
          const std::stop_callback par_le_fil(propre, [&] { fin.request_stop(); });
          const std::stop_callback par_le_debrief(arret, [&] { fin.request_stop(); });
          try {
            analyse = demander(instruction, j.complet, "sonnet", "analyse", fin.get_token());
          } catch (...) {
            if (!fin.stop_requested()) signaler("analyse", std::current_exception());
          }
          analysee.set_value();
        });
    if (moteurs::moteur_actif() == moteurs::Moteur::compatible) analyse_finie.wait();
  }

  const std::vector<std::string> notes = notes_du_journal(texte);
  std::string principale = consigne(reunion ? textes::COMPTE_RENDU : textes::DEBRIEF, genre);
  if (!notes.empty()) principale += fmt::format("\n\n{}", textes::NOTES_ENRICHIES);
  socle::Json d =
      demander(std::move(principale), j.dit, reunion ? "sonnet" : "haiku", "debrief", arret);
  if (!notes.empty())
    d["notes_enrichies"] =
        notes_enrichies(socle::Json(notes), d.value("notes_enrichies", socle::Json()));

  if (!reunion) {
    analyse_finie.wait();
    analyste.arreter();
    if (arret.stop_requested()) throw moteurs::ErreurMoteur(moteurs::ARRETE);
    for (const char* cle : {"note", "questions", "ameliorations"})
      if (analyse.contains(cle)) d[cle] = analyse[cle];
    if (!analyse.contains("questions"))
      d["questions"] = debrief_local(journal, references(fiches()), std::nullopt, mode)
                           .value("questions", socle::Json::array());
  }
  const socle::Json pas_ce_type = d.value("pas_ce_type", socle::Json());
  normaliser_debrief(d);
  d["mode"] = mode;
  d["pas_ce_type"] =
      pas_ce_type.is_boolean() && pas_ce_type.get<bool>() && !reunion && !entrainement;
  return d;
}

void Divuzeda::enregistrer_debrief(const fs::path& journal, socle::Json& d, double depart) {
  const std::string identifiant = socle::texte_du_chemin(journal.stem());
  const socle::DateLocale l = socle::date_locale(socle::Horloge::date());
  d["genere_le"] =
      fmt::format("{:02}/{:02}/{:04} {:02}:{:02}", l.jour, l.mois, l.annee, l.heure, l.minute);
  d["notes"] = notes_du_journal(socle::lire_texte(journal));
  std::exception_ptr rapport;
  {
    std::lock_guard garde(debriefs_.fichiers_de(identifiant));
    ecrire_debrief(journal, d, &rapport);
  }
  // The record is saved: what fails from here is reported, and the record stays.
  if (rapport) signaler("debrief", rapport);
  try {
    const socle::Json sans_ia = d.value("sans_ia", socle::Json());
    beta::noter("debrief_genere",
                {{"mode", connaissance_.actuel()->cle},
                 {"duree_s",
                  static_cast<std::int64_t>(std::nearbyint(socle::Horloge::secondes() - depart))},
                 {"moteur", moteurs::cle_du_moteur(moteurs::moteur_actif())},
                 {"sans_ia", sans_ia.is_boolean() && sans_ia.get<bool>()}});
  } catch (...) {
    signaler("debrief", std::current_exception());
  }
  evenements_.mettre(Evenement::debrief_fin, {{"id", identifiant}});
}

}  // namespace copilote
