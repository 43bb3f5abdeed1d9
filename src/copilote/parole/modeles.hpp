#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hote/python.hpp"

/// The speech recognisers, loaded once for the whole process and shared by both sides of the
/// conversation, and the progress of a first download in the packaged application.
namespace copilote::parole {

inline constexpr std::string_view PARAKEET = "nemo-parakeet-tdt-0.6b-v3";
inline constexpr std::string_view QUANTIFICATION_PARAKEET = "int8";
/// The Parakeet model's own folder under the packaged application's model folder.
inline constexpr std::string_view DOSSIER_PARAKEET = "parakeet-tdt-0.6b-v3-int8";

/// What the loaders read at each request; the module's names, so that they may be replaced.
struct Emplacement {
  bool emballe = false;
  std::filesystem::path donnees;  ///< the data folder: models go to its "modeles"
  std::string parakeet{PARAKEET};
  std::optional<std::string> quantification{QUANTIFICATION_PARAKEET};
};
void lire_emplacement_par(std::function<Emplacement()> lecteur);

using Statut = std::function<void(const std::string&)>;

/// Reports `message`, then runs `charger` on the calling thread and returns its result; its
/// failure passes unchanged. Packaged, a progress thread meanwhile reports every second the
/// megabytes that the model folder gained, once more than 5 have arrived.
hote::Objet avec_suivi_telechargement(const std::function<hote::Objet()>& charger,
                                      const Statut& sur_statut, const std::string& message,
                                      std::string_view quoi = "de la transcription",
                                      int total = 460);

/// The process-wide Whisper model of that name, loaded at its first request. One request at a
/// time in the process, load included; a failed load stores nothing.
hote::Objet whisper_partage(const std::string& nom);
/// The process-wide Parakeet model. A model folder left incomplete by an interrupted download
/// is removed and fetched once more.
hote::Objet parakeet_partage();

/// The exit hook: lets the loaded models go while the interpreter still runs.
void oublier_modeles();

}  // namespace copilote::parole
