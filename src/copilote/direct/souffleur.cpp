/*
 * Runs one thread that turns queued requests into engine answers. `demander` and
 * `nouvelle_session` feed the queue; `executer` takes everything waiting as one batch, renews the
 * session if a marker asks for it, reopens a missing or dead one through `lancer`, and has `tour`
 * read the answer to one chosen request. `verrou_file_` guards the queue, while `verrou_` guards
 * the instructions, mode, session, stream and flags. The functions here do not hold both at once,
 * and they close sessions and interrupt streams after releasing them.
 */
#include "copilote/direct/souffleur.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "beta/usage.hpp"
#include "copilote/orchestre/etat_ecoute.hpp"
#include "hote/python.hpp"
#include "hote/trace.hpp"
#include "moteurs/config.hpp"
#include "moteurs/erreurs.hpp"
#include "moteurs/generation.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

constexpr std::string_view RELAIS = " Tes fiches et tes documents prennent le relais.";
// A failure soon after another is told in one short line: its cause was told already.
constexpr std::string_view ENCORE_EN_PANNE =
    "Pas de réponse de l'IA cette fois : tes fiches et tes documents prennent le relais.";

// The prompters alive, for the exit hook.
std::mutex verrou_vivants;
std::vector<Souffleur*> vivants;

// The newest request that is not uncertain, else the newest.
const Requete& choisir(const std::vector<Requete>& lot) {
  // Searches from the newest end: certain A, certain B, uncertain C gives B, and a batch of
  // uncertain ones gives the last. The batch must not be empty, because of `back()`.
  const auto certaine =
      std::find_if(lot.rbegin(), lot.rend(), [](const Requete& r) { return !r.incertain; });
  return certaine != lot.rend() ? *certaine : lot.back();
}

}  // namespace

Souffleur::Souffleur(std::string modele, std::string effort, std::string consignes,
                     const Mode& mode, VersUi vers_ui, StatutRepos statut_repos)
    : modele_(std::move(modele)),
      effort_(std::move(effort)),
      vers_ui_(std::move(vers_ui)),
      statut_repos_(std::move(statut_repos)),
      consignes_(std::move(consignes)),
      mode_(mode),
      interlocuteur_(mode.le) {
  const std::lock_guard garde(verrou_vivants);
  vivants.push_back(this);
}

Souffleur::~Souffleur() {
  {
    // Leaves the list before anything is torn down. If `arreter_les_souffleurs` is running, this
    // waits for it to finish with the object.
    const std::lock_guard garde(verrou_vivants);
    std::erase(vivants, this);
  }
  arreter();
}

void arreter_les_souffleurs() {
  // Held throughout, so that none is destroyed while it stops.
  const std::lock_guard garde(verrou_vivants);
  for (Souffleur* souffleur : vivants) souffleur->arreter();
}

void Souffleur::demarrer() {
  const std::lock_guard garde(verrou_);
  // Both flags are tested under the lock, so two callers cannot start two threads and a stopped
  // prompter stays stopped.
  if (arrete_ || demarre_) return;
  demarre_ = true;
  fil_ = socle::Fil("souffleur", [this](std::stop_token arret) { executer(arret); });
}

void Souffleur::demander(std::string message, std::string titre, bool incertain,
                         std::optional<std::string> secours, std::optional<NumeroEchange> echange,
                         bool parole_en_cours) {
  {
    const std::lock_guard garde(verrou_file_);
    file_.push_back({std::move(message), std::move(titre), incertain, std::move(secours), false,
                     echange, parole_en_cours});
  }
  reveil_.notify_one();
  std::shared_ptr<moteurs::Flux> echauffement;
  {
    // Looked at after queueing, whereas `echauffer` raises its flag before looking at the queue.
    // Whatever the interleaving, at least one side notices the other. `cede_` also covers a
    // warm-up whose stream is not open yet, when there is nothing to interrupt.
    const std::lock_guard garde(verrou_);
    if (echauffement_) {
      cede_ = true;
      echauffement = flux_;
    }
  }
  if (echauffement) echauffement->interrompre();
  demarrer();
}

void Souffleur::nouvelle_session() {
  if (!demarre_) return;
  {
    const std::lock_guard garde(verrou_file_);
    Requete marqueur;
    marqueur.renouveler = true;
    file_.push_back(std::move(marqueur));
  }
  reveil_.notify_one();
}

void Souffleur::recharger(std::string consignes) {
  std::shared_ptr<moteurs::Session> ancienne;
  {
    const std::lock_guard garde(verrou_);
    consignes_ = std::move(consignes);
    // Leaves `session_` empty, so `executer` opens a session with the new instructions at the next
    // request. A session still being opened is caught by the comparison in `lancer`.
    ancienne = std::move(session_);
  }
  if (ancienne) ancienne->fermer();
}

void Souffleur::changer_mode(const Mode& mode) {
  const std::lock_guard garde(verrou_);
  mode_ = mode;
  interlocuteur_ = mode.le;
}

std::string Souffleur::consignes() const {
  const std::lock_guard garde(verrou_);
  return consignes_;
}

Mode Souffleur::mode() const {
  const std::lock_guard garde(verrou_);
  return mode_;
}

std::string Souffleur::interlocuteur() const {
  const std::lock_guard garde(verrou_);
  return interlocuteur_;
}

std::shared_ptr<moteurs::Session> Souffleur::session() const {
  const std::lock_guard garde(verrou_);
  return session_;
}

// The order matters: the flag and the stop request come first so that no new work begins, then the
// stream and session are ended to free a thread blocked on them, and only then is the thread
// joined.
void Souffleur::arreter() {
  std::shared_ptr<moteurs::Session> session;
  std::shared_ptr<moteurs::Flux> flux;
  {
    const std::lock_guard garde(verrou_);
    arrete_ = true;
    session = session_;
    flux = flux_;
  }
  fil_.demander_arret();
  if (flux) flux->interrompre();
  if (session) session->fermer();
  {
    // The thread may be waiting for the interpreter to show a pair.
    const hote::SansGil sans_gil;
    fil_.arreter();
  }
  {
    // Taken again after the join, because `lancer` may have stored a new session since the first
    // look.
    const std::lock_guard garde(verrou_);
    session = std::move(session_);
  }
  if (session) session->fermer();
}

bool Souffleur::arrete() const {
  const std::lock_guard garde(verrou_);
  return arrete_;
}

// An exception from the callback is printed and goes no further, so a failing display does not end
// the prompter thread.
void Souffleur::mettre(Evenement genre, socle::Json valeur, std::optional<Envoi> envoi) {
  try {
    vers_ui_({genre, std::move(valeur), std::nullopt, envoi});
  } catch (...) {
    hote::trace::imprimer(std::current_exception());
  }
}

void Souffleur::signaler(std::string_view lieu, const std::exception_ptr& erreur) {
  hote::trace::imprimer(erreur);
  const auto origine = hote::trace::origine(erreur);
  beta::noter_erreur(lieu, origine.type, origine.fonction);
}

void Souffleur::pret() {
  if (!statut_repos_) return mettre(Evenement::statut, "Prêt : j'écoute " + interlocuteur());
  try {
    statut_repos_();
  } catch (...) {
    hote::trace::imprimer(std::current_exception());
  }
}

void Souffleur::panne(const std::exception_ptr& erreur, const std::optional<std::string>& secours) {
  const double t = socle::Horloge::secondes();
  if (t - derniere_panne_ > PAUSE_PANNES)
    mettre(Evenement::erreur,
           moteurs::message_clair(hote::trace::message(erreur)) + std::string(RELAIS));
  else
    mettre(Evenement::erreur, ENCORE_EN_PANNE);
  // Updated at each failure, including those told briefly, so the pause runs from the latest one.
  // Failures at 1000, 1100 and 1200 seconds after a long quiet give one full message, then two
  // short ones, as each gap is 100.
  derniere_panne_ = t;
  if (secours && !secours->empty()) mettre(Evenement::secours, *secours);
}

// Opens a session without holding the lock, and starts over if the instructions changed meanwhile.
// On failure it clears the session, reports the error with the fallback question if there is one,
// and returns false; during a stop it fails silently.
bool Souffleur::lancer(const std::optional<std::string>& secours) {
  try {
    while (true) {
      moteurs::ParametresSession parametres{modele_, effort_, consignes()};
      std::shared_ptr<moteurs::Session> nouvelle =
          moteurs::nouvelle_session(moteurs::moteur_actif(), parametres);
      std::unique_lock garde(verrou_);
      // Instructions replaced while it opened: it would answer the whole call with the old ones.
      if (consignes_ == parametres.consignes || arrete_) {
        // Stored during a stop as well, so that `arreter` finds it after the join and closes it.
        session_ = std::move(nouvelle);
        return true;
      }
      garde.unlock();
      nouvelle->fermer();
    }
  } catch (...) {
    const std::exception_ptr erreur = std::current_exception();
    {
      const std::lock_guard garde(verrou_);
      session_.reset();
    }
    if (arrete()) return false;
    signaler("connexion_ia", erreur);
    panne(erreur, secours);
    return false;
  }
}

// Closes the old session before opening the next. The ready status is shown if opening failed or
// the warm-up went through whole; a warm-up that gave way leaves the status to the request.
void Souffleur::demarrer_session(bool attendue) {
  std::shared_ptr<moteurs::Session> ancienne;
  {
    const std::lock_guard garde(verrou_);
    ancienne = std::move(session_);
  }
  if (ancienne) ancienne->fermer();
  mettre(Evenement::statut, fmt::format("Connexion à {}…", moteurs::nom_ia()));
  // A request that follows shows its own status at once.
  if ((!lancer(std::nullopt) || echauffer(attendue)) && !arrete()) pret();
}

// The warm-up only fills the time until the first request, and gives way to it: a request
// waiting already skips it, one that comes while it streams cuts it. True when it was sent whole.
bool Souffleur::echauffer(bool attendue) {
  {
    // Set before a request can be missed: `demander` queues, then looks at these.
    const std::lock_guard garde(verrou_);
    echauffement_ = true;
    cede_ = attendue;
  }
  {
    const std::lock_guard garde(verrou_file_);
    attendue = attendue || !file_.empty();
  }
  if (!attendue && !echauffement_cede()) {
    const Mode m = mode();
    // Sent with `afficher` false and no fallback question, since this answer is not meant for the
    // user.
    tour(fmt::format("(Essai de démarrage : ignore-le pour la suite de l'appel.)\n"
                     "Question {} : « {} »\nDonne la réponse à dire.",
                     m.du, m.echauffement),
         false);
  }
  const std::lock_guard garde(verrou_);
  echauffement_ = false;
  // The exchange stands first so that `cede_` is cleared even when `attendue` already decides the
  // result.
  return !std::exchange(cede_, false) && !attendue;
}

bool Souffleur::echauffement_cede() const {
  const std::lock_guard garde(verrou_);
  return echauffement_ && cede_;
}

// Blocks until something is queued or a stop is requested. A stop with an empty queue returns an
// empty batch, which `executer` must check for.
std::vector<Requete> Souffleur::prendre_lot(std::stop_token arret) {
  std::unique_lock verrou(verrou_file_);
  reveil_.wait(verrou, arret, [this] { return !file_.empty(); });
  std::vector<Requete> lot(std::make_move_iterator(file_.begin()),
                           std::make_move_iterator(file_.end()));
  file_.clear();
  return lot;
}

void Souffleur::executer(std::stop_token arret) {
  demarrer_session(false);
  while (!arret.stop_requested()) {
    std::vector<Requete> lot = prendre_lot(arret);
    const auto marqueur =
        std::find_if(lot.rbegin(), lot.rend(), [](const Requete& r) { return r.renouveler; });
    if (marqueur != lot.rend()) {
      // The base of the reverse iterator points just past the last marker, so that marker and
      // everything before it go. From A, marker, B, marker, C only C remains, and the session is
      // renewed once.
      lot.erase(lot.begin(), marqueur.base());
      if (arret.stop_requested()) return;
      demarrer_session(!lot.empty());
    }
    if (lot.empty() || arret.stop_requested()) continue;
    // A reference into `lot`, which must stay unchanged until `tour` returns. The other requests
    // of the batch are dropped with it.
    const Requete& choisie = choisir(lot);
    const AuNomDe au_nom_de(choisie.echange);
    const auto ouverte = session();
    if (!ouverte || !ouverte->vivante()) {
      // Reopens without a warm-up, as a request is already waiting. If that fails, `lancer` has
      // passed on the fallback question, and the loop goes on to the next batch.
      if (!lancer(choisie.secours)) {
        if (!arrete()) pret();
        continue;
      }
    }
    mettre(Evenement::statut, moteurs::nom_ia() + " réfléchit…");
    // Set before `tour`, so that the sending time and the unfinished-speech mark describe this
    // request while its answer is read. `depart_` comes from the same instant, not from a second
    // clock reading.
    envoi_ = {socle::Horloge::date(), choisie.parole_en_cours};
    depart_ = socle::Horloge::secondes(envoi_.quand);
    tour(choisie.message, true, choisie.titre, choisie.incertain, choisie.secours);
    // Shown, failed or dropped, the answer is over: the status says what holds now.
    if (!arrete()) pret();
  }
}

}  // namespace copilote
