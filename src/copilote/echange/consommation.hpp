#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "copilote/echange/echange_ouvert.hpp"
#include "socle/json.hpp"

namespace copilote {

/// The usage ledger: every AI request's record appended to `consommation.jsonl`, and the
/// total of the live session's requests of the current exchange. Any thread; the accounting
/// of one record is one step.
class Consommation {
 public:
  /// Accounts one engine usage record, made in `mode` on behalf of `de` (none: the open
  /// exchange): its line in the file, then the live total for a "direct" request, else the
  /// usage event `ia_consommation`. A connection test is not accounted. Throws
  /// socle::ErreurFichier, and then counts and reports nothing.
  void compter(const socle::Json& enregistrement, std::string_view mode,
               std::optional<NumeroEchange> de);
  /// Takes the live total away (none when the exchange made no live request); from now on
  /// the live requests of exchange `suivant` count.
  std::optional<socle::Json> changer_d_echange(NumeroEchange suivant);
  /// A copy of the totals, {"direct": ...} once a live request was counted.
  socle::Json tout() const;

  static constexpr const char* DIRECT = "direct";

 private:
  mutable std::mutex verrou_;
  socle::Json conso_ = socle::Json::object();
  std::optional<NumeroEchange> numero_;  ///< none until the first exchange closes
};

}  // namespace copilote
