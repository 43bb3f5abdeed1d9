#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "socle/json.hpp"

namespace moteurs {

/// One chat service offered for the engine "compatible".
struct Fournisseur {
  std::string_view cle;
  std::string_view nom;
  std::string_view url;                   ///< API base address; empty for "autre"
  bool avec_cle;                          ///< whether the service needs an API key
  std::optional<std::string_view> lien;   ///< where to get a key, or the software
  std::vector<std::string_view> modeles;  ///< preferred models, most preferred first
  std::optional<std::string_view> note;   ///< a notice to the user
};

/// The eight offered services, in the order the page shows them.
const std::vector<Fournisseur>& fournisseurs();
/// The same table as the page and Python read it: by key, {nom, url, cle, lien?, modeles?,
/// note?}.
socle::Json table_des_fournisseurs();
/// Every non-empty `lien`, the only outside pages that the application opens for them.
std::vector<std::string_view> liens_cles();

/// Fragments of model names that are not meant for chat (speech, images, embeddings…).
inline constexpr std::array<std::string_view, 10> PAS_POUR_DISCUTER = {
    "whisper", "tts",   "guard", "embed",      "moderation",
    "ocr",     "image", "audio", "transcribe", "dall-e"};

/// Among the models that a service lists, the provider's most preferred one (equal, or after
/// a "/" prefix), else the first that is meant for chat; none when there is none.
std::optional<std::string> modele_conseille(std::string_view fournisseur,
                                            const std::vector<std::string>& modeles);

}  // namespace moteurs
