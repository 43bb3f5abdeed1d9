#pragma once

// The members by which a caller plays the capture's part for a transcription worker, shared by
// the faces of the module's own workers and of an orchestrator's.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "copilote/parole/transcription.hpp"
#include "hote/face.hpp"
#include "hote/numpy.hpp"

namespace copilote::parole {

inline std::vector<float> echantillons_python(nb::handle audio) {
  return hote::numpy::echantillons(hote::depuis_python_objet(audio));
}

inline Genre genre_python(const std::string& nom) {
  if (auto g = genre_de(nom)) return *g;
  throw nb::value_error(
      ("Genre de travail inconnu : « " + nom + " » (attendu : final, anticipe ou partiel).")
          .c_str());
}

/// `start`, `soumettre(genre, phrase, version, audio)` and `en_attente`, the jobs queued.
template <class T, class... Options>
void lier_travail(nb::class_<T, Options...>& classe) {
  classe.def("start", &Transcription::demarrer, nb::call_guard<nb::gil_scoped_release>());
  classe.def(
      "soumettre",
      [](T& t, const std::string& nom, std::int64_t phrase, std::int64_t version,
         nb::handle audio) {
        const Genre g = genre_python(nom);
        std::vector<float> samples = echantillons_python(audio);
        nb::gil_scoped_release sans_gil;
        t.soumettre(g, phrase, version, std::move(samples));
      },
      nb::arg("genre"), nb::arg("phrase"), nb::arg("version"), nb::arg("audio"));
  classe.def_prop_ro("en_attente", [](const T& t) { return t.en_attente(); });
}

}  // namespace copilote::parole
