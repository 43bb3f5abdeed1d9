#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "copilote/echange/echange_ouvert.hpp"
#include "socle/horloge.hpp"
#include "socle/json.hpp"

namespace copilote {

/// The genres of the events that threads put on the queue and that the page receives. Their
/// names (`nom`) are the page's protocol: the page subscribes to them as they stand.
enum class Evenement {
  client,
  moi,
  partiel,
  anticipation,
  statut,
  question,
  latence,
  texte,
  fin,
  erreur,
  secours,
  fiche,
  passage,
  direct,
  fin_tour,
  son,
  veille_auto,
  silence_lui,
  capture_perdue,
  transcription,
  ecoute,
  recette,
  note,
  rappel,
  a_valider,
  debrief_fin,
  debrief_erreur,
};

/// How an event reaches the page.
enum class Chemin {
  file,    ///< sent by the loop once handled, when queued; a producer may also send it at once
  boucle,  ///< queued for the loop's handlers alone: never reaches the page
  direct,  ///< sent at once by its producer; the queued copy is only counted, never sent again
};

std::string_view nom_de(Evenement genre);
Chemin chemin(Evenement genre);
/// The genre that the page knows by `nom`, or none.
std::optional<Evenement> evenement_de(std::string_view nom);

/// When an AI request was sent, which decides the time that its answer's journal line bears.
struct Envoi {
  socle::Date quand;
  /// Asked from what the other party was still saying: the sentence it answers is journaled
  /// after the request was sent.
  bool parole_en_cours = false;
};

/// What one thread has to show: a genre and its value, as the page receives it.
struct Paire {
  Evenement genre;
  socle::Json valeur;
  /// The exchange it belongs to; none: whichever is open when the loop takes it.
  std::optional<NumeroEchange> echange{};
  /// For an AI answer's `question`: when and how its request was sent.
  std::optional<Envoi> envoi{};
};

/// The one channel from every thread to the event loop: unbounded, first in first out.
/// `mettre` never blocks; any number of threads may put, one thread takes. A pair put within
/// an `AuNomDe` scope belongs to that scope's exchange.
class FileEvenements {
 public:
  void mettre(Paire paire);
  void mettre(Evenement genre, socle::Json valeur = nullptr);
  /// The next pair, waiting as long as needed; none once `arret` is requested.
  std::optional<Paire> prendre(std::stop_token arret);
  /// The next pair if one waits, without waiting.
  std::optional<Paire> prendre_sans_attendre();
  std::size_t taille() const;

 private:
  mutable std::mutex verrou_;
  std::condition_variable_any reveil_;
  std::deque<Paire> paires_;
};

}  // namespace copilote
