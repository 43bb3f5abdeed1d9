// One thing the other party said, turned into one request for the prompter.
#include <fmt/format.h>

#include <algorithm>

#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/textes.hpp"
#include "moteurs/config.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

/// The most lines of either side given as context.
constexpr std::size_t LIGNES_DE_CONTEXTE = 6;

constexpr std::string_view MES_REPONSES =
    "Ce que l'utilisateur a dit depuis ta dernière réponse (ne lui fais pas répéter, rebondis si "
    "utile) :\n";
// Opens with the closing quotation mark of the prepared question that `envoyer` has just quoted,
// so the two must be changed together.
constexpr std::string_view COMPLEMENT =
    " ». Ne la répète pas. Ajoute ce qui la rend plus forte pour CETTE question : un chiffre, un "
    "exemple concret de son parcours, un fait sur l'entreprise ou le poste tiré de ses documents, "
    "ou ce qu'il faut dire à la place si elle répond à côté. Deux ou trois phrases courtes au "
    "plus. Écris directement les mots qu'il dira, à la première personne, comme la suite de sa "
    "réponse : jamais de consigne ni de conseil (pas de « Dites que », « Pour la suite », « Vous "
    "pouvez », « Précisez »). Si la phrase n'est pas une vraie question de l'échange (bruit, "
    "vidéo, phrase sans rapport), écris exactement RIEN et rien d'autre : jamais de commentaire "
    "sur la transcription.";
constexpr std::string_view INCERTAINE =
    "Réponds seulement si c'est une question ou une demande adressée à l'utilisateur, qui attend "
    "une réponse de sa part : donne alors la réponse à dire. La transcription perd souvent le "
    "point d'interrogation : « ça tient le coup en hiver », « c'est compatible avec ce que j'ai », "
    "« vous avez déjà encadré une équipe » sont des questions, réponds-y.";
// Continues a sentence that `envoyer` begins with the other party's name, hence the leading space
// and the lower case.
constexpr std::string_view OFFRE_A_DEMANDER =
    " vient de présenter quelque chose d'important (son entreprise, le poste, un projet, un "
    "besoin, une difficulté), tu peux proposer UNE question courte et pertinente que "
    "l'utilisateur pourrait lui poser en retour : commence alors exactement par « À DEMANDER : » "
    "puis la question, rien d'autre.";
constexpr std::string_view SIMPLE =
    "Donne la réponse à dire. Si ce n'est en fait pas une question qui attend une réponse de "
    "l'utilisateur (une présentation, une remarque, une phrase coupée), écris exactement RIEN.";

/// "- " lines of the last few `phrases`, oldest first, then a blank line.
void lister(std::string& message, const std::vector<std::string>& phrases) {
  // The `min` keeps the unsigned subtraction from wrapping on short lists. Nine phrases give 9 - 6
  // = 3, so indexes 3 to 8 are listed; four give 0, so all are.
  const std::size_t depuis = phrases.size() - std::min(phrases.size(), LIGNES_DE_CONTEXTE);
  for (std::size_t i = depuis; i < phrases.size(); ++i) message += "- " + phrases[i] + "\n";
  message += "\n";
}

}  // namespace

// Builds the message from context to instruction: what each side said before, what is being said
// now, the question with the wording for its case, then the document extracts and format rules. A
// prepared answer in `fiche` takes precedence over `incertain` when choosing that wording.
void Divuzeda::envoyer(const std::string& question, bool incertain,
                       const std::optional<std::string>& fiche,
                       const std::optional<std::string>& en_cours) {
  if (!moteurs::moteur_configure()) {
    // The waiting sentences are taken even though no engine will read them, so they do not pile up
    // and reach a later request as stale context. The documents answer only a certain question
    // that has no prepared answer.
    portillon_.prendre_non_traites();
    portillon_.prendre_mes_reponses();
    if (!fiche && !incertain) secours(question);
    return;
  }
  // Whatever may fail comes before the lists are taken, so that a failure loses no sentence.
  const std::string extraits = extraits_pour_ia(question);
  const bool mots_cles = reglages_.texte("format", "phrases") == "mots_cles";
  const Mode mode = souffleur_->mode();

  std::string message;
  std::vector<std::string> avant = portillon_.prendre_non_traites();
  // The question may itself be the last sentence waiting. Left there, it would be given both as
  // context and as the question.
  if (!avant.empty() && avant.back() == question) avant.pop_back();
  if (!avant.empty()) {
    message += fmt::format("Ce que {} a dit juste avant :\n", mode.le);
    lister(message, avant);
  }
  if (const std::vector<std::string> miennes = portillon_.prendre_mes_reponses();
      !miennes.empty()) {
    message += MES_REPONSES;
    lister(message, miennes);
  }
  // An empty text adds no line here, yet it still marks the request as asked from unfinished
  // speech in the call to `demander` below.
  if (en_cours && !en_cours->empty())
    message += fmt::format("Ce que {} est en train de dire : « {} »\n\n", mode.le, *en_cours);

  std::string titre = question;
  if (fiche) {
    message += fmt::format("Question {} : « {} »\n", mode.du, question);
    message += "L'utilisateur a déjà sous les yeux sa réponse préparée à « " + *fiche;
    message += COMPLEMENT;
    titre = "Complément IA";
  } else if (incertain) {
    message += fmt::format("Dernière phrase {} : « {} »\n", mode.du, question);
    message += INCERTAINE;
    // With the default of 120 seconds and a last suggestion at 1000, a request at 1100 carries no
    // offer and one at 1121 does. Before any suggestion the stored time is 0.0, so the offer is
    // made.
    const double pause = mode.pause_demandes.value_or(PAUSE_DEMANDES);
    if (socle::Horloge::secondes() - reponse_.derniere_demande() > pause)
      message += fmt::format("\nSinon, si ce n'est pas une question et que {}{}", mode.le,
                             OFFRE_A_DEMANDER);
  } else {
    message += fmt::format("Question {} : « {} »\n", mode.du, question);
    message += SIMPLE;
  }
  // A question with a prepared answer counts as doubtful too: the user already has something to
  // say, so it gives way to a certain request in its batch and asks for no document fallback.
  const bool douteuse = incertain || fiche.has_value();

  if (!extraits.empty())
    message += "\n\nExtraits de ses documents (les plus proches de la question) :\n" + extraits;
  if (mots_cles) {
    message += "\n\n";
    message += textes::FORMAT_MOTS_CLES;
    if (douteuse) message += " (Seulement si tu réponds.)";
  }
  // Matches the branch that added `INCERTAINE`: with a prepared answer, `COMPLEMENT` has already
  // given the instructions.
  if (incertain && !fiche) {
    message += "\n\n";
    message += textes::CLOTURE_INCERTAINE;
  }
  // The exchange number is read now, at queueing time, so the answer stays with the exchange in
  // which the question was asked even if another opens before it is sent.
  souffleur_->demander(std::move(message), std::move(titre), douteuse,
                       douteuse ? std::nullopt : std::optional<std::string>(question),
                       echange_.numero(), en_cours.has_value());
}

}  // namespace copilote
