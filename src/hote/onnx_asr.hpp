#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "hote/python.hpp"

/// The recognisers of `onnx_asr`, run by `onnxruntime`. Both libraries are imported at the
/// first call only. Failures cross as ErreurPython.
namespace hote::onnx_asr {

/// `onnx_asr.load_model(nom, dossier, quantization=quantification, sess_options=options)`,
/// the options being `onnxruntime.SessionOptions()` with `intra_op_num_threads = fils`.
Objet charger(std::string_view nom, const std::optional<std::filesystem::path>& dossier,
              const std::optional<std::string>& quantification, int fils);

/// `modele.recognize(audio, sample_rate=taux)`.
std::string reconnaitre(const Objet& modele, std::span<const float> audio, int taux);

}  // namespace hote::onnx_asr
