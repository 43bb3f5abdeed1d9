#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace copilote {

/// The debriefs under way, by exchange identifier, and the order in which the files of one
/// exchange's debrief are changed. Safe from any thread.
class DebriefsEnCours {
 public:
  /// Takes `identifiant` for a new debrief: false, with nothing changed, when one runs.
  bool prendre(const std::string& identifiant);
  /// The running debrief is to be made again once it ends (its exchange changed type); false
  /// when none runs.
  bool refaire(const std::string& identifiant);
  /// Whether the running debrief of `identifiant` was asked to be made again.
  bool a_refaire(const std::string& identifiant) const;
  /// The end of a run: false when it is over and the identifier released; true, with the
  /// request cleared, when it must run once more.
  bool finir(const std::string& identifiant);
  bool contient(const std::string& identifiant) const;
  std::vector<std::string> identifiants() const;

  /// What every change of an exchange's debrief files holds: the saving of a debrief and the
  /// ticks of its to-do items happen one at a time.
  std::mutex& fichiers_de(const std::string& identifiant) {
    return fichiers_[std::hash<std::string>{}(identifiant) % fichiers_.size()];
  }

 private:
  mutable std::mutex verrou_;
  std::set<std::string> en_cours_;
  std::set<std::string> a_refaire_;
  std::array<std::mutex, 16> fichiers_;
};

}  // namespace copilote
