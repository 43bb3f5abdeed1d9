#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "moteurs/claude/processus.hpp"
#include "moteurs/flux.hpp"

namespace moteurs::claude {

struct Evenement;

/// The running cost that a session's run last reported, from which each turn's cost grows.
struct CoutSession {
  std::atomic<double> usd{0.0};
};

/// One turn of the tool, read from its event lines: a piece per text delta as soon as its line
/// arrives, a tool marker per tool use, and at the result event the usage record.
///
/// A turn that prints no event line for 20 s fails with ARRETE and its run is stopped;
/// so is a run whose turn failed other than by an error result, or was left before its end,
/// since its next turn would read this one's remains.
class FluxClaude final : public Flux {
 public:
  struct Tour {
    std::shared_ptr<Processus> processus;
    std::string a_envoyer;           ///< written to the run's input at the first piece asked
    bool une_seule_demande = false;  ///< the input is then closed, and the run is this turn's
    std::string fonction;
    std::string modele;
    std::shared_ptr<CoutSession> session;  ///< none for a one-shot request
  };

  explicit FluxClaude(Tour tour);
  ~FluxClaude() override;

  std::optional<Morceau> suivant() override;
  void interrompre() override;

 private:
  enum class Etat { a_commencer, en_cours, termine };

  std::optional<Morceau> lire();
  void finir(const Evenement& resultat);

  Tour tour_;
  std::atomic<Etat> etat_{Etat::a_commencer};
  std::atomic<bool> interrompu_{false};
  std::deque<Morceau> en_attente_;
  std::unique_ptr<EnCours> en_cours_;
};

}  // namespace moteurs::claude
