#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "copilote/parole/transcription.hpp"
#include "hote/python.hpp"
#include "socle/fil.hpp"
#include "socle/horloge.hpp"

namespace copilote::parole {

inline constexpr double BLOC = 0.1;  ///< seconds of sound per block
inline constexpr int ECHANTILLONS_BLOC = 1600;
inline constexpr double SILENCE_FIN = 0.7;
inline constexpr double ANTICIPATION = 0.3;
inline constexpr double PARTIEL = 0.6;
inline constexpr int PARTIEL_DUREE = 8;
inline constexpr double DUREE_MIN = 0.5;
inline constexpr int DUREE_MAX = 15;
inline constexpr double SEUIL_VOIX = 0.0003;
inline constexpr double SEUIL_PAROLE = 0.5;
inline constexpr double MAINTIEN_PAROLE = 0.3;
inline constexpr std::size_t TAILLE_FENETRE = 2048;

/// The voice-activity model, loaded once and shared by every capture.
hote::Objet detecteur_partage();

/// Listens to one sound source in blocks of 0.1 s, cuts it into utterances by voice activity
/// and hands them to its transcription worker; keeps the device alive, reopening it when the
/// default output or the wanted microphone changes, or when no block came for 10 s, unless it
/// was closed on purpose. Owns its threads: the supervisor, the watcher and one reader per
/// opening of the device.
class Ecoute {
 public:
  using Soumettre =
      std::function<void(Genre, std::int64_t phrase, std::int64_t version, std::vector<float>)>;
  using Statut = std::function<void(const std::string&)>;

  /// `source` "micro" listens to a microphone; any other, to what the default output plays.
  Ecoute(Soumettre soumettre, Statut sur_statut, std::string source = "sortie");
  ~Ecoute();

  void demarrer();
  /// Stops and joins every thread; a reader that stays blocked in the sound library for 2 s
  /// is left behind, unjoined, and cut off: it never reaches this capture again.
  void arreter();
  /// Closes the device and ends its reader until `reprendre`; the supervisor leaves it closed,
  /// and a closed side is not lost. Returns once the device is closed.
  void suspendre();
  /// Opens the device again after `suspendre`, as a new opening; nothing while it is open.
  void reprendre();
  bool suspendue() const { return suspendue_; }
  /// `reprendre` or `suspendre` on this capture's own thread; returns at once. However the
  /// calls and the work interleave, the device ends as the last call wants it.
  void vouloir_ouverte(bool ouverte);
  /// Stops listening and drops the utterance in progress, without a job.
  void vider();
  /// Points at the microphone of that name (none or empty: the default input) and reopens.
  void changer_micro(const std::optional<std::string>& nom);

  // One block of 1600 samples, as a reader hands it.
  void ajouter(const std::vector<float>& bloc);
  /// The speech probability of the current window; `niveau` is the block's level.
  double parole(double niveau);
  /// One pass of the watcher, one check of the supervisor.
  void surveiller_une_fois();
  void garder_une_fois();
  void ouvrir();

  const std::string& source() const { return source_; }
  bool partiels() const { return partiels_; }
  std::atomic<bool> actif{true};
  std::atomic<double> niveau{0.0};
  std::atomic<double> dernier_son{0.0};
  std::atomic<bool> en_voix{false};
  std::atomic<double> derniere_voix{0.0};
  std::atomic<std::int64_t> generation{0};
  std::atomic<double> ouverture{0.0};
  /// When `demarrer` or `reprendre` last put the device to work; 0.0 before.
  std::atomic<double> mise_en_route{0.0};
  /// At work, and no block for more than 2 s since it was put to work: this side is lost.
  bool perdue(double maintenant) const;
  std::optional<std::string> sortie() const;
  std::optional<std::string> micro_voulu() const;
  void micro_voulu(const std::optional<std::string>& nom);
  std::int64_t phrase() const;
  std::int64_t version() const;
  std::optional<std::int64_t> anticipee() const;
  hote::Objet detecteur() const;
  void detecteur(hote::Objet modele);
  /// The detector without waiting, for the collector that holds the GIL (a reader may hold the
  /// lock while it waits for the GIL); none while another thread changes it. Held by its owner
  /// for as long as the caller keeps the GIL.
  hote::PyObjet* detecteur_sans_attendre() const;

 private:
  class Lien;
  struct Lecteur {
    socle::Fil fil;
    std::shared_ptr<Lien> lien;  // shared with the reader's thread
  };
  using Encore = std::function<bool()>;
  using Donner = std::function<bool(const std::vector<float>&)>;

  void ouvrir_sans_attendre();  // with verrou_appareil_ held
  void finir_les_lecteurs();    // with verrou_appareil_ held
  static void capturer(Lien& lien, const std::string& source, std::int64_t generation,
                       std::stop_token arret);
  static void capturer_sortie(Lien& lien, std::stop_token arret, const Encore& encore,
                              const Donner& donner);
  static void capturer_micro(Lien& lien, const Encore& encore, const Donner& donner);
  void couper();  // with verrou_ held
  void appliquer(std::stop_token arret);
  socle::Duree attente_du_veilleur();
  std::vector<float> joindre(std::size_t derniers) const;

  Soumettre soumettre_;
  Statut sur_statut_;
  const std::string source_;
  const bool partiels_;

  std::mutex verrou_;  // the utterance state
  std::deque<std::vector<float>> morceaux_;
  std::deque<std::vector<float>> avant_;
  std::int64_t phrase_ = 0;
  std::int64_t version_ = 0;
  std::optional<std::int64_t> anticipee_;
  double dernier_partiel_ = 0.0;

  std::vector<float> fenetre_;  // the reading thread's own

  // Openings and closings of the device, one at a time; taken before verrou_noms_.
  std::mutex verrou_appareil_;
  mutable std::mutex verrou_noms_;  // the two texts, the readers
  std::optional<std::string> sortie_;
  std::optional<std::string> micro_voulu_;
  mutable std::mutex verrou_detecteur_;
  hote::Objet detecteur_;
  std::vector<Lecteur> lecteurs_;
  bool arretee_ = false;
  std::atomic<bool> suspendue_{false};
  bool premiere_ouverture_faite_ = false;  // guarded by verrou_appareil_

  socle::Fil veilleur_;
  socle::Fil gardien_;

  std::mutex verrou_voulu_;  // taken before verrou_noms_
  std::condition_variable_any voulu_change_;
  std::optional<bool> voulue_;  // asked for, not yet taken up
  socle::Fil applicateur_;      // started by the first call
};

}  // namespace copilote::parole
