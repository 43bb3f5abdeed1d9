#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "copilote/modes.hpp"

namespace copilote {

class Reglages;

/// What the threads read of the current mode, published whole: a mode change or a knowledge
/// reload replaces the snapshot, never edits it.
struct ModeCourant {
  std::string cle;
  const Mode* mode = nullptr;
  std::filesystem::path dossier;  ///< knowledge folder, or a single file
  std::string connaissances;      ///< the knowledge text, computed off the loop
  bool trop_gros = false;         ///< the knowledge text is above the engine's limit
};

/// What steers both transcribers towards the names and terms of the user's documents and
/// contacts, recomputed with every instructions text.
struct Vocabulaire {
  std::string vocabulaire;           ///< the recogniser prompt
  std::vector<std::string> noms;     ///< names to correct
  std::vector<std::string> stricts;  ///< terms corrected only on an exact match
};

/// The snapshot of mode `cle`: its knowledge folder resolved (created and filled with the
/// starter documents when missing), its knowledge text read and measured against the limit of
/// the engine in use, so configure the engine first. Reads documents: never call it on the loop.
/// `force` is the command line's folder, used as it stands. A folder chosen in the settings
/// that cannot be created gives way to the mode's own folder, and `statut` says so.
/// Throws std::invalid_argument for a key that is no mode, socle::ErreurFichier when the
/// mode's own folder cannot be created or the folder cannot be listed.
ModeCourant charger_mode(const std::string& cle, const Reglages& reglages,
                         const std::optional<std::string>& force,
                         const std::function<void(const std::string&)>& statut);

/// The same mode and folder with the knowledge text read again.
ModeCourant relire(const ModeCourant& actuel);

/// The documents of a knowledge location in the order the page numbers them: the folder's
/// entries with a document suffix (any letter case), preparations first, each group by name
/// without case; a location that is no folder is its one document, whatever its suffix.
/// Throws socle::ErreurFichier when the folder cannot be listed.
std::vector<std::filesystem::path> documents_du_mode(const std::filesystem::path& dossier);
/// Where the system keeps its own files about the mode: the location itself when it is a
/// folder, else the folder that holds it.
std::filesystem::path dossier_documents(const std::filesystem::path& dossier);

/// The current mode and its knowledge. Any thread.
class Connaissance {
 public:
  std::shared_ptr<const ModeCourant> actuel() const;
  void publier(std::shared_ptr<const ModeCourant> nouveau);
  /// The vocabulary of the last instructions computed; none before the first.
  std::shared_ptr<const Vocabulaire> vocabulaire() const;
  void garder(Vocabulaire vocabulaire);

  /// Held by a reload or a mode change from its first reading to its last publication, so
  /// that of two overlapping ones the later sees the earlier's result and wins. Only callers
  /// off the event loop take it.
  std::mutex& rechargement() { return rechargement_; }

 private:
  mutable std::mutex verrou_;
  std::shared_ptr<const ModeCourant> actuel_ = std::make_shared<ModeCourant>();
  std::shared_ptr<const Vocabulaire> vocabulaire_;
  std::mutex rechargement_;
};

}  // namespace copilote
