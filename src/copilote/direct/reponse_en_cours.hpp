#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "copilote/echange/echange_ouvert.hpp"
#include "copilote/orchestre/evenements.hpp"
#include "socle/horloge.hpp"

namespace copilote {

/// The AI answer being received, from its `question` pair to its `fin` pair, as the event loop
/// keeps it for its journal line.
class ReponseEnCours {
 public:
  /// Starts the answer titled `titre`, labelled « Complément », « À demander » or
  /// « Suggestion », for exchange `echange`; `maintenant` is seconds since the epoch.
  /// Its line is written when it ends, after the lines heard meanwhile, and bears the time its
  /// request was sent, so that it reads as the answer to what was said before that time. A
  /// request asked from what the other party was still saying was sent before that sentence's
  /// own line: its answer bears the time of the other party's first line since.
  void commencer(const std::string& titre, NumeroEchange echange, double maintenant,
                 const Envoi& envoi);
  /// The other party's line journaled in `echange`, bearing the time `quand`.
  void entendue(NumeroEchange echange, socle::Date quand);
  /// Keeps the delay to the first words; true when the answer is an « À demander » one.
  bool noter_latence(double secondes);
  /// Appends a fragment while an answer is being received; otherwise does nothing.
  void ajouter(const std::string& fragment);

  struct Finie {
    std::string ligne;  ///< the journal line
    std::string titre;
    std::string texte;  ///< the fragments as they came
    NumeroEchange echange;
    bool interrompue = false;
  };
  /// Ends the answer being received; none when there is none. An answer `interrompue` was cut
  /// before its end, and its line says so.
  std::optional<Finie> finir(bool interrompue = false);

  /// When an « À demander » answer last began, in seconds since the epoch; 0.0 before any.
  double derniere_demande() const;

  struct Etat {
    std::string titre_courant;
    std::optional<std::string> etiquette;
    std::optional<std::vector<std::string>> suggestion;
    std::optional<double> latence;
    double derniere_demande = 0.0;
  };
  Etat etat() const;

 private:
  struct Entendue {
    NumeroEchange echange;
    socle::Date quand;
  };
  /// The latest lines of the other party, for an answer that begins after them.
  static constexpr std::size_t ENTENDUES = 16;

  void dater(socle::Date quand);

  mutable std::mutex verrou_;
  Etat etat_;
  NumeroEchange echange_ = 0;
  std::deque<Entendue> entendues_;
  /// The answer being received waits for the line of the sentence it answers.
  bool attend_sa_phrase_ = false;
};

}  // namespace copilote
