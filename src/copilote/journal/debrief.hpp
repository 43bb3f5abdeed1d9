#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "socle/json.hpp"

namespace copilote {

/// What the local debrief reads of a prepared answer.
struct FicheDeReference {
  std::string question;
  std::vector<std::string> mots_cles;  ///< empty when the card has none
};

/// The debrief of one exchange computed on the machine, without AI: the other party's
/// questions found in the journal, what the screen showed for each and what the user answered,
/// a verdict each (measured against the card's points in a training call), the questions to
/// prepare, counts, a title and a summary. `panne` is the AI failure that led here, if any;
/// `mode` the exchange's mode key ("reunion" gives the meeting variant). The record is JSON,
/// as it is stored. Throws socle::ErreurFichier when the journal cannot be read.
socle::Json debrief_local(const std::filesystem::path& journal,
                          const std::vector<FicheDeReference>& fiches,
                          const std::optional<std::string>& panne,
                          const std::optional<std::string>& mode);

}  // namespace copilote
