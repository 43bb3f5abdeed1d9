#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hote/python.hpp"

/// The recogniser and the voice-activity model of `faster_whisper`. Looked up at each call, so
/// that a library replaced in `sys.modules` is the one used. Failures cross as ErreurPython.
namespace hote::whisper {

/// `WhisperModel(nom, device="cpu", compute_type="int8", num_workers=2, cpu_threads=4,
/// download_root=dossier)`.
Objet charger(std::string_view nom, const std::optional<std::filesystem::path>& dossier);

struct Options {
  std::string langue;                 ///< `language`
  int faisceau = 1;                   ///< `beam_size`
  bool filtre_voix = true;            ///< `vad_filter`
  std::optional<std::string> amorce;  ///< `initial_prompt`, None when absent
  bool suite = false;                 ///< `condition_on_previous_text`
  int jetons_max = 0;                 ///< `max_new_tokens` when positive
  bool sans_repli = false;            ///< `temperature=0.0`: no retry at higher temperatures
};

struct Segment {
  std::string texte;
  double sans_parole = 0;  ///< `no_speech_prob`
  double log_proba = 0;    ///< `avg_logprob`
  double compression = 0;  ///< `compression_ratio`
};

/// `modele.transcribe(audio, ...)`, every segment that it yields (16 kHz mono samples).
std::vector<Segment> transcrire(const Objet& modele, std::span<const float> audio,
                                const Options& options);

/// `faster_whisper.vad.get_vad_model()`.
Objet detecteur_voix();
/// The largest speech probability that the model gives for `fenetre`. The model writes into
/// its input: it is given a copy.
double probabilite_voix(const Objet& detecteur, std::span<const float> fenetre);

}  // namespace hote::whisper
