#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hote/python.hpp"

/// The sound library `soundcard`. Its failures cross as ErreurPython, unchanged. Each call
/// first makes a new connection to the sound server when the library's own one has died with
/// its server, and raises while none answers.
namespace hote::soundcard {

/// Imports the library. Without a sound server it cannot be imported, and this throws.
void charger();

/// An output device as the library names it.
struct Sortie {
  std::string nom;  // `name`
  std::string id;   // `id`
};

/// `default_speaker()`.
Sortie sortie_par_defaut();
/// `all_speakers()`, in the library's order.
std::vector<Sortie> sorties();

/// `all_microphones()`: the capture devices, loopbacks left out, in the library's order.
std::vector<Sortie> micros();

/// `get_microphone(id=id, include_loopback=True)`: the capture device, not opened.
Objet micro(std::string_view id);
/// The device's `recorder(samplerate=taux, channels=canaux)`, not yet entered: entering it
/// starts the capture, leaving it stops the capture and frees the device.
Objet enregistreur(const Objet& micro, int taux, int canaux);

/// A recorder entered (`with recorder as r`) for its lifetime, left when it goes, also on error.
/// Made and read without the GIL.
class Enregistrement {
 public:
  explicit Enregistrement(const Objet& enregistreur);
  ~Enregistrement();
  Enregistrement(const Enregistrement&) = delete;
  Enregistrement& operator=(const Enregistrement&) = delete;

  /// `record(numframes=trames)`: waits for them; the first channel, as float32. A PulseAudio
  /// stream is read as the library would, but outside the interpreter, and its wait gives up,
  /// with nothing, as soon as `encore` says false (a stream that stays ready while nothing
  /// comes would hold its reader for good).
  std::vector<float> lire(int trames, const std::function<bool()>& encore = {});

 private:
  struct FluxPulse;

  Objet enregistreur_;
  Objet entre_;
  std::unique_ptr<FluxPulse> pulse_;
  bool rompu_ = false;  // a failed read: the library must not be asked to leave it
};

}  // namespace hote::soundcard
