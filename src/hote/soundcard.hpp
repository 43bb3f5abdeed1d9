#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hote/python.hpp"

/// The sound library `soundcard`. Its failures cross as ErreurPython, unchanged.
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

/// `get_microphone(id=id, include_loopback=True)`: the capture device, not opened.
Objet micro(std::string_view id);
/// The device's `recorder(samplerate=taux, channels=canaux)`, not yet entered: entering it
/// starts the capture, leaving it stops the capture and frees the device.
Objet enregistreur(const Objet& micro, int taux, int canaux);

}  // namespace hote::soundcard
