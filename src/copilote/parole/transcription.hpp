#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hote/python.hpp"
#include "socle/fil.hpp"
#include "socle/horloge.hpp"

namespace copilote::parole {

inline constexpr int TAUX = 16000;  ///< samples per second, of capture and recognition
inline constexpr double NIVEAU_CIBLE = 0.5;
inline constexpr double GAIN_MAX = 300;
inline constexpr std::string_view VOCABULAIRE =
    "Échange professionnel en français, sur Teams, avec du vocabulaire comme B2B, CRM, "
    "pipeline et growth.";

/// The kinds of utterance job, in the order they are served.
enum class Genre { final = 0, anticipe = 1, partiel = 2 };
std::optional<Genre> genre_de(std::string_view nom);
std::string_view nom_de(Genre genre);

/// The recogniser that a worker runs, or why it runs none.
struct Reconnaisseur {
  enum class Etat { chargement, pret, indisponible };
  Etat etat = Etat::chargement;
  std::string modele;  ///< "parakeet", or the name of the Whisper model
  std::string raison;  ///< why it is not the one asked for, or why none runs; empty otherwise
};
std::string_view nom_de(Reconnaisseur::Etat etat);

/// Turns the utterances of one side of the conversation into French text, on a thread of its
/// own: the final text of a finished utterance first, then the anticipated text of one that
/// paused, then the partial text of one still going on, while its recogniser is quicker than
/// the snapshots come. Every member is safe from any thread.
class Transcription {
 public:
  using Rappel = std::function<void(const std::string&)>;
  struct Rappels {
    Rappel sur_texte;
    Rappel sur_partiel;
    Rappel sur_statut;
    Rappel sur_anticipation;  ///< may be empty
    /// Told, on the worker's thread, each time its recogniser changes; may be empty.
    std::function<void(const Reconnaisseur&)> sur_reconnaisseur;
  };

  Transcription(std::string modele, Rappels rappels);
  ~Transcription();

  /// Starts the thread: it loads the recogniser, then serves jobs until stopped.
  void demarrer();
  /// Stops and joins the thread; a recognition in progress is let finish. Jobs left are dropped.
  void arreter();

  /// Queues one job and returns at once. Once no recogniser could be loaded, drops it.
  void soumettre(Genre genre, std::int64_t phrase, std::int64_t version, std::vector<float> audio);

  /// The cleaned text of a sample array (16 kHz mono), empty when nothing usable was heard.
  /// Needs the recogniser loaded; throws otherwise.
  std::string transcrire(std::vector<float> audio) const;

  std::string modele() const;
  Reconnaisseur reconnaisseur() const;
  std::string vocabulaire() const;
  void vocabulaire(std::string valeur);
  std::vector<std::string> noms() const;
  void noms(std::vector<std::string> valeur);
  std::vector<std::string> stricts() const;
  void stricts(std::vector<std::string> valeur);
  int beam() const;
  void beam(int valeur);
  std::size_t en_attente() const;

 private:
  struct Travail {
    Genre genre;
    std::uint64_t ordre;
    std::int64_t phrase;
    std::int64_t version;
    std::vector<float> audio;
    bool operator<(const Travail& autre) const;  // for the max-heap: "comes later"
  };

  void executer(std::stop_token arret);
  Travail prendre();  // a final, else an anticipation, else the partial; under the lock
  bool charger();
  void servir(Travail travail);
  std::string ecouter(std::vector<float> audio);  // `transcrire`, timed
  void rappeler(const Rappel& rappel, const std::string& texte) const;
  void changer(Reconnaisseur::Etat etat, std::string raison = {});

  Rappels rappels_;

  mutable std::mutex verrou_;  // the queue and the owner's attributes
  std::condition_variable_any reveil_;
  std::priority_queue<Travail> file_;  // finals, then anticipations
  // Only the newest partial is worth hearing, and only once nothing else waits: an older one
  // is dropped when the next comes.
  std::optional<Travail> partiel_;
  std::uint64_t ordre_ = 0;
  bool sans_modele_ = false;
  std::string modele_;
  Reconnaisseur::Etat etat_ = Reconnaisseur::Etat::chargement;
  std::string raison_;
  std::string vocabulaire_{VOCABULAIRE};
  std::vector<std::string> noms_;
  std::vector<std::string> stricts_;
  int beam_ = 1;

  // The worker thread's own.
  std::int64_t finie_ = 0;
  std::optional<std::pair<std::int64_t, std::int64_t>> cle_anticipation_;
  std::string texte_anticipation_;
  socle::Duree duree_courte_{};  // of the last recognition of a clip no longer than a partial
  hote::Objet parakeet_;
  hote::Objet whisper_;
  mutable std::mutex verrou_modele_;  // guards the two recognisers for `transcrire` callers

  socle::Fil fil_;
};

}  // namespace copilote::parole
