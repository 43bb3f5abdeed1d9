#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "copilote/echange/echange_ouvert.hpp"

namespace copilote {

/// The AI answer being received, from its `question` pair to its `fin` pair, as the event loop
/// keeps it for its journal line.
class ReponseEnCours {
 public:
  /// Starts the answer titled `titre`, labelled « Complément », « À demander » or
  /// « Suggestion », for exchange `echange`. `maintenant` is seconds since the epoch, `heure`
  /// "HH:MM:SS".
  void commencer(const std::string& titre, NumeroEchange echange, double maintenant,
                 std::string_view heure);
  /// Keeps the delay to the first words; true when the answer is an « À demander » one.
  bool noter_latence(double secondes);
  /// Appends a fragment while an answer is being received; otherwise does nothing.
  void ajouter(const std::string& fragment);

  struct Finie {
    std::string ligne;  ///< the journal line
    std::string titre;
    std::string texte;  ///< the fragments as they came
    NumeroEchange echange;
  };
  /// Ends the answer being received; none when there is none.
  std::optional<Finie> finir();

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
  mutable std::mutex verrou_;
  Etat etat_;
  NumeroEchange echange_ = 0;
};

}  // namespace copilote
