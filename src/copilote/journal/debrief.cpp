/*
 * Builds a debrief record from a call journal without an AI. debrief_local reads the file and puts
 * AI lines back at the time of their request; questions_de_l_echange then ties each distinct
 * question heard to the help shown for it and to the user's words after it. From this come a
 * verdict per question, the to-do list and the counts. Each Trouvee points into the entries and
 * indexes Echange::reponses, so both must stay unchanged until the record is built. A meeting
 * shares the gathering but has its own wording and returns early.
 */
#include "copilote/journal/debrief.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "analyse/demandes.hpp"
#include "copilote/journal/lecture.hpp"
#include "copilote/journal/points.hpp"
#include "copilote/langue/formes.hpp"
#include "copilote/langue/questions.hpp"
#include "copilote/langue/traits.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

// Limits the detailed list only; the title, summary and counts still cover all the questions.
constexpr std::size_t QUESTIONS_RETENUES = 15;
constexpr std::size_t A_FAIRE_RETENUS = 8;
// Shortens the stored answer only; the verdict is judged on the full one.
constexpr std::size_t REPONSE_GARDEE = 600;
constexpr std::int64_t OUBLI_GARDE = 60;
// Lowest shares of a card's points for each verdict, limits included: of 5 points, 3 taken up give
// 0.6 and "solide", 2 give 0.4 and "moyen", 1 gives 0.2 and "a_retravailler".
constexpr double SOLIDE = 0.6;
constexpr double MOYEN = 0.3;
// Equals no question index, so help marked with it is credited to no question of its line.
constexpr std::size_t PERSONNE = static_cast<std::size_t>(-1);

// The values index par_source in debrief_local, so a new one needs a larger array there.
enum class Source { aucune, fiche, document, ia };

/// One distinct question of the other party.
struct Trouvee {
  std::string question;
  Source source = Source::aucune;
  // Points into the caller's entries; set only when the source is a card.
  const EntreeJournal* fiche = nullptr;
  std::size_t reponse = 0;  ///< what the user said after its line, in `Echange::reponses`
};

// The kinds that count as help for a heard line. a_demander is not among them, although
// a_l_heure_des_demandes moves it like an AI answer.
bool est_aide(GenreEntree genre) {
  return genre == GenreEntree::fiche || genre == GenreEntree::document ||
         genre == GenreEntree::suggestion || genre == GenreEntree::complement;
}

/// An AI answer's line is written when its stream ends, later than lines heard meanwhile, and
/// stamped with the time its request was sent: each goes back before the lines of a later time,
/// so that it is credited to the question it answered. Ties stay in file order.
std::vector<EntreeJournal> a_l_heure_des_demandes(std::vector<EntreeJournal> entrees) {
  const std::vector<std::optional<std::int64_t>> instants = instants_des_entrees(entrees);
  // Positions are sorted, not entries, because instants is indexed by the place in the file.
  std::vector<std::size_t> ordre;
  ordre.reserve(entrees.size());
  for (std::size_t i = 0; i < entrees.size(); ++i) {
    const GenreEntree genre = entrees[i].genre;
    auto place = ordre.end();
    // The climb stops at the first line that has no time or is not later. After lines at 10:00,
    // 10:05 and 10:09, an answer stamped 10:04 lands just behind the one at 10:00.
    if (instants[i] && (genre == GenreEntree::suggestion || genre == GenreEntree::complement ||
                        genre == GenreEntree::a_demander))
      while (place != ordre.begin() && instants[*(place - 1)] &&
             *instants[*(place - 1)] > *instants[i])
        --place;
    ordre.insert(place, i);
  }
  std::vector<EntreeJournal> rangees;
  rangees.reserve(entrees.size());
  for (const std::size_t i : ordre) rangees.push_back(std::move(entrees[i]));
  return rangees;
}

// Zero stays singular, as French wants: "0 question", "2 questions".
std::string pluriel(std::size_t nombre, std::string_view mot) {
  return nombre > 1 ? fmt::format("{}s", mot) : std::string(mot);
}

/// For each heard line, the help shown for it: shown before the user replied, help belongs to
/// the line heard last; shown after, to the next line heard (or the last one when none follows).
std::vector<std::vector<std::size_t>> aide_par_ligne(const std::vector<EntreeJournal>& entrees) {
  const std::size_t n = entrees.size();
  std::vector<std::optional<std::size_t>> entendue_ensuite(n);
  std::optional<std::size_t> suivante;
  // Walking backwards gives each entry the nearest heard line after it; suivante is updated last
  // so that a heard line does not point to itself.
  for (std::size_t i = n; i-- > 0;) {
    entendue_ensuite[i] = suivante;
    if (est_parole_entendue(entrees[i])) suivante = i;
  }
  std::vector<std::vector<std::size_t>> aide(n);
  std::optional<std::size_t> derniere;
  // Whether the user has spoken since the last heard line; each new heard line resets it.
  bool repondu = false;
  for (std::size_t i = 0; i < n; ++i) {
    const GenreEntree genre = entrees[i].genre;
    if (est_parole_entendue(entrees[i])) {
      derniere = i;
      repondu = false;
    } else if (genre == GenreEntree::utilisateur || genre == GenreEntree::moi) {
      repondu = true;
    } else if (est_aide(genre)) {
      // With a heard line at 0, a card at 1, the user at 2, a card at 3 and a heard line at 4, the
      // first card goes to 0 and the second to 4. Without the line at 4, the second falls back to
      // 0. Help in a journal with no heard line is dropped.
      const std::optional<std::size_t> cible =
          derniere && !repondu ? derniere : (entendue_ensuite[i] ? entendue_ensuite[i] : derniere);
      if (cible) aide[*cible].push_back(i);
    }
  }
  return aide;
}

// A meeting uses another question finder, and there help alone does not turn a line into a
// question.
std::vector<std::string> questions_de_la_ligne(const std::string& texte, bool aide, bool reunion) {
  std::vector<std::string> questions =
      reunion ? questions_du_texte(texte) : analyse::questions(texte);
  // Help was shown, so something was asked: the last sentence stands for it.
  if (questions.empty() && aide && !reunion) {
    std::string_view derniere;
    for (const std::string_view phrase : analyse::fin_de_phrase().couper(socle::rogner(texte)))
      if (!socle::rogner(phrase).empty()) derniere = phrase;
    if (!derniere.empty()) questions.emplace_back(derniere);
  }
  return questions;
}

/// With several questions in one line, each card or passage belongs to the question whose
/// words it shares most (the first on a tie), or to none when it shares nothing.
std::map<std::size_t, std::size_t> proprietaires(const std::vector<EntreeJournal>& entrees,
                                                 const std::vector<std::size_t>& aide,
                                                 const std::vector<std::string>& questions) {
  // Help missing from this map is open to every question of the line. That holds for AI answers,
  // and for all help when the line has fewer than two questions.
  std::map<std::size_t, std::size_t> sortie;
  if (questions.size() < 2) return sortie;
  std::vector<Traits> traits;
  for (const std::string& question : questions) traits.push_back(mots_distinctifs(question));
  for (const std::size_t k : aide) {
    const EntreeJournal& entree = entrees[k];
    if (entree.genre != GenreEntree::fiche && entree.genre != GenreEntree::document) continue;
    const Traits siens = mots_distinctifs(entree.qui + " " + entree.texte);
    // With shared word counts of 1, 2 and 2 the second question wins; with 0 and 0 PERSONNE stays.
    std::size_t meilleur = 0, proprietaire = PERSONNE;
    for (std::size_t q = 0; q < questions.size(); ++q) {
      const auto communs = static_cast<std::size_t>(std::count_if(
          siens.begin(), siens.end(), [&](const std::string& t) { return traits[q].contains(t); }));
      if (communs > meilleur) {
        meilleur = communs;
        proprietaire = q;
      }
    }
    sortie[k] = proprietaire;
  }
  return sortie;
}

// Questions heard in the same line share one entry of reponses, which is why Trouvee keeps an
// index and not the text.
struct Echange {
  std::vector<Trouvee> trouvees;
  std::vector<std::string> reponses;  ///< per heard line with questions: the user's words after it
};

Echange questions_de_l_echange(const std::vector<EntreeJournal>& entrees, bool reunion) {
  const std::vector<std::vector<std::size_t>> aide = aide_par_ligne(entrees);
  Echange echange;
  // Normalised forms of the questions already kept, over the whole exchange.
  std::set<std::string> vues;
  for (std::size_t i = 0; i < entrees.size(); ++i) {
    if (!est_parole_entendue(entrees[i])) continue;
    const std::vector<std::string> questions =
        questions_de_la_ligne(entrees[i].texte, !aide[i].empty(), reunion);
    if (questions.empty()) continue;

    std::vector<std::string_view> dit;
    // The answer runs up to the next heard line, even if that line holds no question. Only
    // utilisateur entries are gathered, whereas a moi entry also marks a reply in aide_par_ligne.
    for (std::size_t j = i + 1; j < entrees.size() && !est_parole_entendue(entrees[j]); ++j)
      if (entrees[j].genre == GenreEntree::utilisateur) dit.push_back(entrees[j].texte);
    echange.reponses.push_back(socle::joindre(dit, " "));

    const auto siens = proprietaires(entrees, aide[i], questions);
    for (std::size_t q = 0; q < questions.size(); ++q) {
      // A question asked again is skipped, so it keeps the help and the answer of its first time.
      if (!vues.insert(normaliser(questions[q])).second) continue;
      Trouvee trouvee{questions[q], Source::aucune, nullptr, echange.reponses.size() - 1};
      for (const std::size_t k : aide[i]) {
        // Skips help that belongs to another question of the line, or to none.
        if (const auto p = siens.find(k); p != siens.end() && p->second != q) continue;
        const EntreeJournal& montree = entrees[k];
        if (montree.genre == GenreEntree::fiche) {
          // The first card wins and also replaces a document or AI source noted before it; between
          // those two, the first shown counts.
          if (trouvee.fiche == nullptr) {
            trouvee.source = Source::fiche;
            trouvee.fiche = &montree;
          }
        } else if (trouvee.source == Source::aucune) {
          trouvee.source = montree.genre == GenreEntree::document ? Source::document : Source::ia;
        }
      }
      echange.trouvees.push_back(std::move(trouvee));
    }
  }
  return echange;
}

/// A card's verdict in a training call, and the advice when there is something to compare.
void juger_la_fiche(socle::Json& item, const Trouvee& trouvee, const std::string& reponse,
                    const std::map<std::string, const std::vector<std::string>*>& mots_cles) {
  // Used when the card shown is not among the reference cards: its points are then drawn without
  // keywords.
  static const std::vector<std::string> aucun;
  const auto cles = mots_cles.find(normaliser(trouvee.fiche->qui));
  const std::vector<std::string> points =
      points_de_reponse(trouvee.fiche->texte, cles != mots_cles.end() ? *cles->second : aucun);
  std::size_t couverts = 0;
  std::vector<std::string> oublies;
  for (const std::string& point : points) {
    if (point_repris(point, reponse))
      ++couverts;
    else
      oublies.push_back(court(point, OUBLI_GARDE));
  }
  // A card without points gets 0 instead of a division by zero, so any answer to it is rated
  // "a_retravailler", with no advice.
  const double part =
      points.empty() ? 0.0 : static_cast<double>(couverts) / static_cast<double>(points.size());
  // The empty answer is tested first; otherwise it would be rated by its share, as if the user had
  // been heard.
  item["verdict"] = reponse.empty()  ? "non_capte"
                    : part >= SOLIDE ? "solide"
                    : part >= MOYEN  ? "moyen"
                                     : "a_retravailler";
  if (reponse.empty() || points.empty()) return;
  std::string conseil = fmt::format("{}/{} idées de ta fiche", couverts, points.size());
  if (!oublies.empty())
    conseil += fmt::format(". Oublié : « {} »", socle::joindre(oublies, " » ; « "));
  item["conseil"] = std::move(conseil);
}

// An empty failure text reads as no failure in the summary, while the record's "panne" still
// carries it as given.
std::string conclusion(const std::optional<std::string>& panne, std::string_view sans_panne) {
  if (!panne || panne->empty()) return std::string(sans_panne);
  return fmt::format(" Débrief simple : l'IA n'a pas répondu ({}).", *panne);
}

socle::Json paire(std::size_t nombre, std::string libelle) {
  return socle::Json::array({nombre, std::move(libelle)});
}

}  // namespace

socle::Json debrief_local(const std::filesystem::path& journal,
                          const std::vector<FicheDeReference>& fiches,
                          const std::optional<std::string>& panne,
                          const std::optional<std::string>& mode) {
  // An absent mode compares unequal, so it leads to the ordinary debrief.
  const bool reunion = mode == "reunion";
  // The raw text is kept because the training test and the meeting notes are read from it, not
  // from the entries.
  const std::string texte = socle::lire_texte(journal);
  const std::vector<EntreeJournal> entrees = a_l_heure_des_demandes(entrees_du_texte(texte));
  const bool entrainement = journal_d_entrainement(texte);
  std::map<std::string, const std::vector<std::string>*> mots_cles;
  // Points into fiches without copying. When two cards have the same normalised question, the
  // keywords of the last one are used.
  for (const FicheDeReference& fiche : fiches)
    mots_cles[normaliser(fiche.question)] = &fiche.mots_cles;

  const Echange echange = questions_de_l_echange(entrees, reunion);
  std::size_t par_source[4] = {0, 0, 0, 0};
  for (const Trouvee& trouvee : echange.trouvees) ++par_source[static_cast<int>(trouvee.source)];
  const std::size_t n = echange.trouvees.size();
  const std::size_t f = par_source[static_cast<int>(Source::fiche)];
  const std::size_t d = par_source[static_cast<int>(Source::document)];
  const std::size_t ia = par_source[static_cast<int>(Source::ia)];
  const std::size_t p = par_source[static_cast<int>(Source::aucune)];

  socle::Json questions = socle::Json::array();
  socle::Json a_faire = socle::Json::array();
  for (std::size_t i = 0; i < std::min(n, QUESTIONS_RETENUES); ++i) {
    const Trouvee& trouvee = echange.trouvees[i];
    const std::string& reponse = echange.reponses[trouvee.reponse];
    socle::Json item = socle::Json::object();
    item["question"] = trouvee.question;
    item["ma_reponse"] = std::string(socle::debut(reponse, REPONSE_GARDEE));
    switch (trouvee.source) {
      case Source::fiche:
        // Only a training call compares the answer with the card; elsewhere the verdict just says
        // that a card was shown.
        if (entrainement)
          juger_la_fiche(item, trouvee, reponse, mots_cles);
        else
          item["verdict"] = "fiche";
        break;
      case Source::document:
        item["verdict"] = "document";
        break;
      case Source::ia:
        item["verdict"] = "ia";
        break;
      case Source::aucune:
        item["verdict"] = reunion ? "posee" : "sans_fiche";
        // Since only the detailed questions are visited and the list is capped, it can be shorter
        // than the number "à préparer" in the title.
        if (!reunion && a_faire.size() < A_FAIRE_RETENUS)
          a_faire.push_back(
              {{"texte", fmt::format("Préparer une réponse à « {} »", trouvee.question)},
               {"fait", false}});
        break;
    }
    questions.push_back(std::move(item));
  }

  // Null when no failure was given, so the key is there in either case.
  const socle::Json valeur_panne = panne ? socle::Json(*panne) : socle::Json();
  socle::Json record = socle::Json::object();
  if (reunion) {
    const std::size_t k = notes_du_journal(texte).size();
    std::string resume =
        fmt::format("{} {} {} pendant la réunion", n, pluriel(n, "question"), pluriel(n, "posée"));
    resume += k > 0 ? fmt::format(", {} {} {}.", k, pluriel(k, "note"), pluriel(k, "prise")) : ".";
    resume += conclusion(panne,
                         " Compte rendu simple, fait sur ton PC. Avec une IA connectée : résumé, "
                         "décisions, qui fait quoi et le mail de compte rendu.");
    record["titre"] = fmt::format("Réunion · {} {}", n, pluriel(n, "question"));
    record["resume"] = std::move(resume);
    // Empty but present, so that both kinds of record have the same keys.
    record["a_faire"] = socle::Json::array();
    record["questions"] = std::move(questions);
    record["sans_ia"] = true;
    record["mode"] = "reunion";
    record["panne"] = valeur_panne;
    record["chiffres"] =
        socle::Json::array({paire(n, pluriel(n, "question")), paire(k, pluriel(k, "note"))});
    // The return has to stay here: questions was moved into this record and the code below uses it
    // again.
    return record;
  }

  std::string resume = "Aucune question repérée dans cet échange.";
  if (n > 0) {
    // The four sources add up to n, for instance 5 = 2 cards + 1 document + 1 AI + 1 without. The
    // AI share is named only when there is one.
    resume = fmt::format("{} {} {} : {} avec une fiche, {} avec un passage de tes documents", n,
                         pluriel(n, "question"), pluriel(n, "repérée"), f, d);
    if (ia > 0) resume += fmt::format(", {} avec une réponse de l'IA", ia);
    resume += fmt::format(", {} sans réponse préparée.", p);
  }
  resume += conclusion(panne,
                       " Débrief simple, fait sur ton PC. Avec une IA connectée, il résume "
                       "l'échange, commente tes réponses et rédige le mail de suivi.");
  // A training title leaves out the number still to prepare, which remains in "chiffres".
  record["titre"] = entrainement
                        ? fmt::format("Entraînement · {} {}", n, pluriel(n, "question"))
                        : fmt::format("{} {} · {} à préparer", n, pluriel(n, "question"), p);
  record["resume"] = std::move(resume);
  record["a_faire"] = std::move(a_faire);
  record["questions"] = std::move(questions);
  record["sans_ia"] = true;
  record["chiffres"] =
      socle::Json::array({paire(n, pluriel(n, "question")), paire(f, pluriel(f, "fiche")),
                          paire(d, pluriel(d, "document")), paire(p, "à préparer")});
  record["panne"] = valeur_panne;
  record["mode"] = mode ? socle::Json(*mode) : socle::Json();
  return record;
}

}  // namespace copilote
