#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hote/python.hpp"

/// The capture of what the default output device plays: the other party of a call is heard
/// through it. Every call asks the sound library afresh; its failures (no output device, no
/// loopback for a name, a device that cannot be used) reach the caller unchanged.
namespace plateforme {

/// The name of the current default output device.
std::string nom_sortie();

/// The sound library's recorder for the loopback of the output named `nom` (as `nom_sortie`
/// gives it): one channel at `taux` hertz, not yet entered. It stays bound to that device.
/// A name without a loopback throws before any capture starts.
hote::Objet enregistreur_sortie(int taux, std::string_view nom);

/// Which capture listening would use, "boucle de « NAME » (API)", found but not opened.
std::string verifier_capture();

/// The capture-permission warnings to show when listening starts: none on this system.
std::vector<std::string> alertes();

/// "boucle de « sortie » (api)".
std::string description_capture(std::string_view sortie, std::string_view api);

}  // namespace plateforme
