#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

#include "socle/json.hpp"

namespace copilote {

/// The answers learned from the AI that wait for the user's validation: a JSON list kept in
/// `a-valider.json` of the mode's documents folder, oldest first, rewritten whole at each
/// change. Any thread.
class AValider {
 public:
  static constexpr std::string_view FICHIER = "a-valider.json";

  /// The list; empty when there is no file. A file that holds no JSON list is set aside
  /// beside itself ("a-valider.json.abime") and counts as empty.
  /// Throws socle::ErreurFichier when the file cannot be read.
  socle::Json lire(const std::filesystem::path& dossier) const;
  /// Replaces the file with `liste`. Throws socle::ErreurFichier.
  void ecrire(const std::filesystem::path& dossier, const socle::Json& liste) const;
  /// Reads the list, lets `changer` edit it and writes it back when `changer` returns true,
  /// with no other change of the same list in between. Returns the list as it then stands.
  socle::Json modifier(const std::filesystem::path& dossier,
                       const std::function<bool(socle::Json&)>& changer);

 private:
  /// `lire`, for a caller that holds `verrou_`.
  socle::Json lire_seul(const std::filesystem::path& dossier) const;

  mutable std::mutex verrou_;
};

}  // namespace copilote
