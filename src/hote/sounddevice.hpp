#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hote/python.hpp"

/// The sound library `sounddevice` (PortAudio). Looked up at each call, so that a library
/// replaced in `sys.modules` is the one used. Failures cross as ErreurPython, unchanged.
namespace hote::sounddevice {

/// `query_hostapis()`: the names, in the library's order.
std::vector<std::string> apis();

struct Appareil {
  std::string nom;  // `name`
  int api = -1;     // `hostapi`
  int entrees = 0;  // `max_input_channels`
};
/// `query_devices()`, in the library's order (the index is the position).
std::vector<Appareil> appareils();

/// `query_devices(kind="input")["name"]`: the system's default input device. The library's
/// error crosses when there is none.
std::string entree_par_defaut();

/// `sd._terminate(); sd._initialize()`: PortAudio reads the devices anew. Ending PortAudio
/// frees every stream still open, under whoever uses it, so this does nothing and returns false
/// while a `FluxEntree` is open, or when a call of this library under way elsewhere does not
/// end within 2 s.
bool reinitialiser();

/// The library ends PortAudio from an exit hook of its own, registered when it is first
/// imported, so after the hooks that stop our captures and therefore run before them: under a
/// read still in progress. The library's hook is taken over at that import, and this runs it;
/// the exit hook that stops the captures calls it last. Does nothing when the library was
/// never loaded through here, or on the terms on which `reinitialiser` does nothing.
void terminer();

/// An open `InputStream(device=appareil, samplerate=taux, channels=1, dtype="float32",
/// blocksize=bloc)`, started; closed by its destructor. PortAudio frees a stream closed under
/// a read, so one thread uses it from its opening to its closing.
class FluxEntree {
 public:
  FluxEntree(std::optional<int> appareil, int taux, int bloc);
  ~FluxEntree();
  FluxEntree(const FluxEntree&) = delete;
  FluxEntree& operator=(const FluxEntree&) = delete;

  /// `read_available`: the frames that `lire` would return without waiting.
  int disponibles();
  /// `read(trames)`: waits for them; the first channel, the overflow flag ignored.
  std::vector<float> lire(int trames);

 private:
  Objet flux_;
};

}  // namespace hote::sounddevice
