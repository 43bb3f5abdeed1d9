#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "socle/horloge.hpp"
#include "socle/json.hpp"

namespace copilote {

/// One exchange of the process: numbers are never reused, whichever object opened them.
using NumeroEchange = std::uint64_t;

/// The exchange on whose behalf the calling thread works, for the length of a scope. A request
/// belongs to the exchange that made it: so do the pairs its thread puts on the event queue,
/// its usage record and what the loop journals for it, even once a newer exchange is open.
class AuNomDe {
 public:
  explicit AuNomDe(std::optional<NumeroEchange> echange);
  ~AuNomDe();
  AuNomDe(const AuNomDe&) = delete;
  AuNomDe& operator=(const AuNomDe&) = delete;

  /// The calling thread's exchange; none outside any scope, which means the open one.
  static std::optional<NumeroEchange> echange();

 private:
  std::optional<NumeroEchange> precedent_;
};

/// What the event loop counts of an exchange, reported when it closes.
struct Compteurs {
  std::optional<double> debut;  ///< seconds since the epoch when listening first started in it
  std::int64_t fiches = 0;      ///< answer cards shown
  std::int64_t ia = 0;          ///< AI answers shown
  std::int64_t demandes = 0;    ///< « À demander » suggestions shown
  std::int64_t documents = 0;   ///< document passages shown
};
enum class Compte { fiches, ia, demandes, documents };

/// The exchange under way: its number, its journal path, its counters, and the training call
/// when one runs. Any thread.
class EchangeOuvert {
 public:
  EchangeOuvert();

  /// Names the first exchange's journal after `debut`; the file comes with its first line.
  void commencer(socle::Date debut);
  std::filesystem::path journal() const;
  NumeroEchange numero() const;

  /// Where a line written on behalf of `de` goes: the open exchange's journal (none: the open
  /// one), a closed exchange's only while its file exists; else nowhere.
  struct Destination {
    std::filesystem::path journal;
    bool ferme = false;  ///< a closed exchange's: appended to only if it still exists
  };
  std::optional<Destination> journal_pour(std::optional<NumeroEchange> de) const;

  Compteurs compteurs() const;
  /// Sets `debut` unless listening already started in this exchange; true when it did.
  bool noter_debut(double maintenant);
  /// Counts one for the open exchange; what belongs to a closed one counts nowhere.
  void compter(Compte compte, std::optional<NumeroEchange> de = std::nullopt);

  struct Fermeture {
    Compteurs compteurs;  ///< those of the exchange just closed
    NumeroEchange suivant;
  };
  /// Closes the open exchange and opens the next one, begun at `debut`, with new counters and
  /// a journal that neither an exchange of this process nor a file already has.
  Fermeture fermer(socle::Date debut);

  /// The training call's record while one runs.
  std::optional<socle::Json> simulation() const;
  void simulation(std::optional<socle::Json> simulation);

 private:
  mutable std::mutex verrou_;
  NumeroEchange numero_;
  std::filesystem::path journal_;
  std::map<NumeroEchange, std::filesystem::path> fermes_;  ///< the journals of closed exchanges
  Compteurs compteurs_;
  std::optional<socle::Json> simulation_;

  /// The journal of an exchange begun at `debut`; `verrou_` is held.
  std::filesystem::path nommer(socle::Date debut) const;
};

}  // namespace copilote
