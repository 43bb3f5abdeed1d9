#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "copilote/echange/echange_ouvert.hpp"
#include "copilote/modes.hpp"
#include "copilote/orchestre/evenements.hpp"
#include "moteurs/flux.hpp"
#include "socle/fil.hpp"

namespace copilote {

/// Seconds between two « À demander » suggestions when the mode sets none.
inline constexpr double PAUSE_DEMANDES = 120.0;
/// Seconds: an engine failure is shown only when the previous one is older than this.
inline constexpr double PAUSE_PANNES = 120.0;

/// One request to the prompter. A renewal marker asks for a fresh session and carries nothing.
struct Requete {
  std::string message;
  std::string titre;
  bool incertain = false;              ///< judged whole, and gives way to a certain request
  std::optional<std::string> secours;  ///< what the documents answer if the engine fails
  bool renouveler = false;
  std::optional<NumeroEchange> echange;  ///< the exchange it belongs to; none: the open one
  bool parole_en_cours = false;          ///< asked from what the other party is still saying
};

/// The prompter: the one thread that talks to the AI engine during a call. It holds one
/// engine session, answers the newest certain request of each batch of waiting requests and
/// reports everything as pairs through `vers_ui`. Every member is safe from any thread.
class Souffleur {
 public:
  using VersUi = std::function<void(Paire)>;
  /// Shows the status that holds while no answer is under way; without it, the prompter puts
  /// the ready status itself.
  using StatutRepos = std::function<void()>;

  Souffleur(std::string modele, std::string effort, std::string consignes, const Mode& mode,
            VersUi vers_ui, StatutRepos statut_repos = {});
  ~Souffleur();
  Souffleur(const Souffleur&) = delete;
  Souffleur& operator=(const Souffleur&) = delete;

  /// Starts the thread, which opens its session at once; later calls do nothing.
  void demarrer();
  bool demarre() const { return demarre_; }
  /// Queues one request, starting the thread if it does not run yet, and returns at once.
  /// A warm-up under way gives way to it. What the answer shows and writes belongs to `echange`.
  /// `parole_en_cours`: asked from what the other party is still saying.
  void demander(std::string message, std::string titre, bool incertain = false,
                std::optional<std::string> secours = std::nullopt,
                std::optional<NumeroEchange> echange = std::nullopt, bool parole_en_cours = false);
  /// Queues the renewal of the session. Before the thread runs there is nothing to renew.
  void nouvelle_session();
  /// Takes new instructions and closes the open session: the next request opens a new one.
  void recharger(std::string consignes);
  /// Its mode record, and the other party named in the ready status (the record's `le`).
  void changer_mode(const Mode& mode);

  const std::string& modele() const { return modele_; }
  const std::string& effort() const { return effort_; }
  std::string consignes() const;
  Mode mode() const;
  std::string interlocuteur() const;
  /// The open engine session, or none.
  std::shared_ptr<moteurs::Session> session() const;
  /// Seconds since the epoch; 0 when none yet.
  double derniere_panne() const { return derniere_panne_; }
  double derniere_a_demander() const { return derniere_a_demander_; }

  /// Ends the thread: interrupts the answer or session it waits on, joins it, then closes the
  /// session. Safe to call twice; the thread cannot be started again.
  void arreter();

 private:
  void executer(std::stop_token arret);
  std::vector<Requete> prendre_lot(std::stop_token arret);
  /// `attendue`: a request of the batch waits already, so no warm-up is sent.
  void demarrer_session(bool attendue);
  bool echauffer(bool attendue);
  bool echauffement_cede() const;
  bool lancer(const std::optional<std::string>& secours);
  void panne(const std::exception_ptr& erreur, const std::optional<std::string>& secours);
  void signaler(std::string_view lieu, const std::exception_ptr& erreur);
  bool arrete() const;
  void pret();
  void mettre(Evenement genre, socle::Json valeur = nullptr,
              std::optional<Envoi> envoi = std::nullopt);
  /// One answer read to its end (souffleur_tour.cpp); true when something was shown.
  bool tour(const std::string& message, bool afficher, const std::string& titre = {},
            bool incertain = false, const std::optional<std::string>& secours = std::nullopt);
  std::shared_ptr<moteurs::Flux> ouvrir_flux(moteurs::Session& session, const std::string& message);
  void oublier_flux();

  const std::string modele_;
  const std::string effort_;
  const VersUi vers_ui_;
  const StatutRepos statut_repos_;

  mutable std::mutex verrou_;
  std::string consignes_;
  Mode mode_;
  std::string interlocuteur_;
  std::shared_ptr<moteurs::Session> session_;
  std::shared_ptr<moteurs::Flux> flux_;  ///< the answer being read, so that `arreter` ends it
  bool arrete_ = false;
  bool echauffement_ = false;  ///< the warm-up is being sent
  bool cede_ = false;          ///< a request came meanwhile: the warm-up is dropped

  std::mutex verrou_file_;
  std::condition_variable_any reveil_;
  std::deque<Requete> file_;

  Envoi envoi_{};        ///< the request being answered; the prompter thread's own
  double depart_ = 0.0;  ///< when it was sent, in seconds since the epoch
  std::atomic<double> derniere_panne_{0.0};
  std::atomic<double> derniere_a_demander_{0.0};

  std::atomic<bool> demarre_{false};
  socle::Fil fil_;
};

/// Stops every prompter still alive (the module's exit hook).
void arreter_les_souffleurs();

}  // namespace copilote
