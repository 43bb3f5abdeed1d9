#pragma once

// The conductor of a call: its methods are short and say in which order things happen; the
// state lies in the owners below, each with its own lock and its own decisions.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "copilote/direct/minuteur.hpp"
#include "copilote/direct/portillon.hpp"
#include "copilote/direct/reponse_en_cours.hpp"
#include "copilote/direct/souffleur.hpp"
#include "copilote/direct/tableau.hpp"
#include "copilote/echange/consommation.hpp"
#include "copilote/echange/echange_ouvert.hpp"
#include "copilote/fiches/fiches.hpp"
#include "copilote/orchestre/a_valider.hpp"
#include "copilote/orchestre/connaissance.hpp"
#include "copilote/orchestre/debriefs.hpp"
#include "copilote/orchestre/etat_ecoute.hpp"
#include "copilote/orchestre/evenements.hpp"
#include "copilote/orchestre/reglages.hpp"
#include "copilote/orchestre/veille_son.hpp"
#include "copilote/parole/ecoute.hpp"
#include "copilote/parole/transcription.hpp"
#include "copilote/rapprocheur/rapprocheur.hpp"
#include "hote/fenetre.hpp"
#include "socle/fil.hpp"
#include "socle/json.hpp"

namespace copilote {

/// The command line, as `copilote.main` parsed it.
struct Arguments {
  std::optional<std::string> mode;
  std::optional<std::string> connaissances;  ///< a folder or a single file
  std::string claude = "haiku";
  std::string effort = "low";
  std::string whisper = "small";
};

/// The one central object of the application: one per process, built before the window.
/// Every member is safe from any thread unless it says otherwise.
class Divuzeda {
 public:
  // ---- construction, start-up, listening, sound watcher --------------------------------
  explicit Divuzeda(Arguments arguments);
  ~Divuzeda();
  Divuzeda(const Divuzeda&) = delete;
  Divuzeda& operator=(const Divuzeda&) = delete;

  /// Puts ("statut", texte) on the queue.
  void sur_statut(const std::string& texte);
  /// `sur_statut` for threads that may outlive this object: once it is gone, does nothing.
  std::function<void(const std::string&)> statut_garde() const;
  /// Waits for the page, starts the captures, the matcher and the watchers, then runs the
  /// event loop until `arret` is requested (in the application: never).
  void demarrer(std::stop_token arret);
  void poser_icone();
  void redessiner_au_retour(std::stop_token arret);
  void activer_ecoute(bool active);
  /// The microphone is open and accepts sound only while listening is on and the setting
  /// `micro` allows it; otherwise its device is closed. Returns at once, the device opened or
  /// closed afterwards as the last call wants it. Called with `etat().activation` held.
  void regler_micro();
  /// "ecoute", "pause" or "veille".
  std::string etat_ecoute() const;
  /// What the status line says of listening when nothing else is under way: ready, with or
  /// without AI, while listening; otherwise the pause or standby status.
  std::string statut_ecoute() const;
  /// What listening says of itself once on and its AI side ready: ready, or which side of the
  /// conversation cannot be transcribed.
  std::string statut_d_ecoute(bool avec_ia) const;
  /// The recogniser of each side, as the page shows it: {"lui": and "moi": {"moteur":
  /// "Whisper (small)", "raison": why not the one asked for, or none, "etat": "chargement",
  /// "pret" or "indisponible"}}.
  socle::Json etat_transcription() const;
  /// Stops and joins every thread that this object started (the module's exit hook).
  void arreter();
  /// Requested by `arreter`: what a bridge call that waits on an engine gives up on.
  std::stop_token arret() const { return arret_.get_token(); }
  /// `demarrer` until `arreter` is called: what the window toolkit runs.
  void demarrer();
  /// The sound watcher: one round about every 0.15 s until `arret`.
  void surveiller_son(std::stop_token arret);
  void surveiller_son_une_fois();
  /// This run may send usage events (packaged, or TAVELUNE_STATS is "1").
  bool stats_permises() const;
  /// Configures the engines from the settings `moteur` and `compatible` as they stand.
  void configurer_moteur();
  /// When the application opened, in seconds since the epoch.
  double ouverture() const;

  // ---- knowledge, learned answers, instructions, history, mode change -----------------
  /// The documents of the knowledge folder, as the page lists and numbers them.
  std::vector<std::filesystem::path> documents() const;
  /// The folder of the system's own files about the mode (learned answers, context form…).
  std::filesystem::path dossier_documents() const;
  /// Drops every learned answer whose `id` is `id` from the waiting list.
  void retirer_a_valider(const std::string& id);
  /// The names of the context form and the interlocutor's, at most 30.
  std::vector<std::string> noms_a_bien_ecrire() const;
  void apprendre(const std::string& titre, const std::string& texte);
  socle::Json a_valider() const;
  void enregistrer_a_valider(const socle::Json& liste);
  /// The AI instructions of the current mode; also gives the transcribers their vocabulary.
  std::string consignes();
  socle::Json historique_avec(const std::optional<std::string>& nom, int nombre = 3) const;
  void recharger_connaissances();
  void changer_mode(const std::string& mode);
  std::string extraits_pour_ia(const std::string& question) const;
  /// The prepared answers of the current mode: the matcher's when it is ready, else the folder's.
  std::vector<Entree> fiches() const;

  // ---- the event loop and the page ----------------------------------------------------
  /// Takes the pairs of the queue one at a time until `arret` is requested.
  void distribuer(std::stop_token arret);
  /// Tests: the loop alone on a thread of this object, stopped by `arreter`.
  void lancer_boucle();
  /// Sends one page event now, from the calling thread; never fails. A genre that stays in the
  /// loop is not sent.
  void vers_js(Evenement genre, const socle::Json& valeur) const;
  void vers_js_plus_tard(Evenement genre, socle::Json valeur);
  /// Appends one whole line, and a line end, to the journal of the exchange that the calling
  /// thread works for (see AuNomDe): the open one's, creating it with its header; a closed
  /// one's only while its file exists.
  void noter(const std::string& texte);
  /// Reports the exchange that ends, resets what belonged to it and opens the next one.
  void nouvel_echange();
  /// The usage callback of the engines: one record per AI request.
  void usage(const socle::Json& conso);
  /// One recipe for the exchange that the calling thread works for: the AI's answer on what
  /// was said goes to that exchange's journal, the page and the usage events. `arret` ends it,
  /// with nothing shown.
  void recette(const std::string& titre, const std::string& consigne, std::stop_token arret = {});
  /// `recette` for `echange` on a thread of this object; returns at once.
  void lancer_recette(NumeroEchange echange, std::string titre, std::string consigne);

  // ---- the debrief of an exchange (debrief.cpp) ------------------------------------------
  /// Starts the debrief of the exchange whose journal is `journal` on a thread of this object,
  /// unless one of it runs; returns at once. It ends with the page event `debrief_fin` or, when
  /// not even the local debrief could be saved, `debrief_erreur`.
  void lancer_debrief(const std::filesystem::path& journal);
  /// Saves the record `d` as the exchange's debrief files, adding to it `genere_le` and the
  /// journal's `notes`; `depart` is when the debrief began, in seconds since the epoch. Throws
  /// only when the JSON file could not be written; what fails after it is reported.
  void enregistrer_debrief(const std::filesystem::path& journal, socle::Json& d, double depart);
  DebriefsEnCours& debriefs() { return debriefs_; }

  // ---- the live road --------------------------------------------------------------------
  socle::Json phrase_client(const std::string& texte);
  void demander_a_l_ia(const std::string& texte, const std::vector<CarteDirecte>& cartes,
                       std::int64_t replique);
  std::vector<CarteDirecte> analyser(const std::string& texte, bool final);
  std::vector<CarteDirecte> montrer_direct(const std::string& texte, bool final);
  void noter_cartes(const std::vector<CarteDirecte>& cartes);
  void attendre_fin_du_tour(const std::string& texte, std::optional<Jeton> jeton = std::nullopt,
                            double delai = ATTENTE_TOUR);
  void fin_du_tour(Jeton jeton, const std::string& texte);
  void questions_en_direct(const std::string& texte, bool pause_apres = false);
  void traiter_question(const std::string& question,
                        const std::optional<std::string>& en_cours = std::nullopt);
  bool deja_posee(const std::string& question);
  std::optional<Entree> fiche(const std::string& texte) const;
  void montrer_fiche(const Entree& fiche);
  bool secours(const std::string& question);
  socle::Json phrase_moi(const std::string& texte);
  void suivre_grille(const std::string& texte);

  // ---- requests to the prompter ---------------------------------------------------------
  /// `fiche`: the question whose answer the user already sees.
  void envoyer(const std::string& question, bool incertain = false,
               const std::optional<std::string>& fiche = std::nullopt,
               const std::optional<std::string>& en_cours = std::nullopt);

  // ---- the owners, for the face and the bridge -------------------------------------------
  Arguments arguments() const;
  Reglages& reglages() { return reglages_; }
  FileEvenements& evenements() { return evenements_; }
  EtatEcoute& etat() { return etat_; }
  Connaissance& connaissance() { return connaissance_; }
  EchangeOuvert& echange() { return echange_; }
  Consommation& consommation() { return consommation_; }
  Tableau& tableau() { return tableau_; }
  Portillon& portillon() { return portillon_; }
  ReponseEnCours& reponse() { return reponse_; }
  Souffleur& souffleur() { return *souffleur_; }
  std::shared_ptr<Rapprocheur> rapprocheur() const { return rapprocheur_.load(); }
  /// Installs a matcher; the one it replaces stops indexing.
  void rapprocheur(std::shared_ptr<Rapprocheur> nouveau) {
    std::shared_ptr<Rapprocheur> ancien = rapprocheur_.exchange(nouveau);
    if (ancien && ancien != nouveau) ancien->arreter();
  }
  std::shared_ptr<hote::Fenetre> fenetre() const { return fenetre_.load(); }
  void fenetre(std::shared_ptr<hote::Fenetre> nouvelle) { fenetre_.store(std::move(nouvelle)); }
  parole::Transcription& transcription() { return *transcription_; }
  parole::Ecoute& ecoute() { return *ecoute_; }
  parole::Transcription& transcription_moi() { return *transcription_moi_; }
  parole::Ecoute& micro() { return *micro_; }

 private:
  mutable std::mutex verrou_arguments_;
  Arguments arguments_;
  Reglages reglages_;
  FileEvenements evenements_;
  EtatEcoute etat_;
  Connaissance connaissance_;
  AValider a_valider_;
  EchangeOuvert echange_;
  Consommation consommation_;
  Tableau tableau_;
  Portillon portillon_;
  ReponseEnCours reponse_;
  DebriefsEnCours debriefs_;
  std::unique_ptr<Souffleur> souffleur_;
  std::atomic<std::shared_ptr<Rapprocheur>> rapprocheur_;
  std::atomic<std::shared_ptr<hote::Fenetre>> fenetre_;
  std::unique_ptr<parole::Transcription> transcription_;
  std::unique_ptr<parole::Ecoute> ecoute_;
  std::unique_ptr<parole::Transcription> transcription_moi_;
  std::unique_ptr<parole::Ecoute> micro_;
  std::vector<socle::Fil> fils_;     ///< the watchers, the loop and the recipes
  std::mutex verrou_transcription_;  ///< the page learns the recognisers' states in their order
  Minuteur minuteur_;                ///< the end-of-turn checks
  Avis avis_son_;                    ///< the sound watcher's own: the level
  Avis avis_captures_;               ///< and the lost sides

  // construction, start-up, listening, sound watcher
  bool stats_permises_ = false;
  double ouverture_ = 0.0;
  std::stop_source arret_;
  std::mutex verrou_fils_;  ///< `fils_`, and where start-up stands
  std::condition_variable demarrage_fini_;
  enum class Demarrage { a_venir, en_cours, fini } demarrage_ = Demarrage::a_venir;
  void lancer(std::string nom, socle::Fil::Corps corps);
  void construire();
  class GardeDeVie;
  std::shared_ptr<GardeDeVie> vie_;  ///< cut when this object goes

  // the debrief of an exchange
  void debrief(const std::filesystem::path& journal, std::stop_token arret);
  socle::Json debrief_par_l_ia(const std::filesystem::path& journal, const std::string& mode,
                               std::stop_token arret);

  // knowledge, learned answers, instructions, history, mode change
  /// The instructions of a mode snapshot, published or not, with the transcribers' vocabulary
  /// that goes with them; changes nothing.
  std::string consignes_de(const ModeCourant& courant, Vocabulaire& vocabulaire) const;
  /// Gives both transcribers, where they exist, the vocabulary of the last instructions.
  void donner_vocabulaire();
  /// Makes a mode snapshot current, with its instructions, vocabulary and a new matcher.
  void installer(std::shared_ptr<const ModeCourant> courant, Vocabulaire vocabulaire,
                 std::string instructions);
};

/// Stops every orchestrator still alive (the module's exit hook).
void arreter_orchestres();

}  // namespace copilote
