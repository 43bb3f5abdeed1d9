#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "copilote/rapprocheur/index.hpp"
#include "copilote/rapprocheur/recherche.hpp"

namespace copilote {

/// Finds, for what the other party says, the prepared answer, pack answer, document sentences
/// or passage that answer it. Construction returns at once; the index is built on a thread of
/// its own and published whole, and until then every query finds nothing. Queries may come
/// from any thread, at the same time, and never wait for an indexing.
class Rapprocheur {
 public:
  using Statut = std::function<void(const std::string&)>;

  /// `sur_statut` may be called from any thread until the matcher is stopped.
  Rapprocheur(std::filesystem::path dossier, Statut sur_statut, std::string mode = "commercial");
  /// Stops the indexing without waiting for it.
  ~Rapprocheur();
  Rapprocheur(const Rapprocheur&) = delete;
  Rapprocheur& operator=(const Rapprocheur&) = delete;

  /// The indexing ends at its next step and says nothing more. An AI request under way runs
  /// to its end, and what it brings is cached. Does not wait.
  void arreter();

  const std::string& mode() const { return mode_; }
  /// The published index; none while indexing, after a failure or with nothing to index.
  std::shared_ptr<const Index> index() const;
  bool pret() const { return index() != nullptr; }

  std::optional<Entree> chercher(const std::string& texte) const;
  std::optional<PassageNote> passage(const std::string& texte) const;
  std::vector<Passage> extraits(const std::string& texte, std::size_t nombre = 8) const;
  std::optional<Carte> repondre(const std::string& demande, bool est_demande) const;
  std::optional<std::size_t> question_de_grille(const std::string& texte) const;
  /// The unit vector of `texte`; none before the index is ready.
  std::optional<std::vector<float>> vecteur(const std::string& texte) const;

  struct Etat;

 private:
  std::string mode_;
  std::shared_ptr<Etat> etat_;
};

/// The exit hook: stops every indexing and waits for each.
void arreter_rapprocheurs();

}  // namespace copilote
