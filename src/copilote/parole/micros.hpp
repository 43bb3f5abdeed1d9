#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hote/sounddevice.hpp"

/// The microphones that the user may choose, by name, and the device that a name opens. Only
/// the input devices of the host API `plateforme::API_MICRO` count.
namespace copilote::parole {

/// The names, in device order, each once, without the system's "Mapper" entries. Throws when
/// no host API has that name.
std::vector<std::string> micros_disponibles();
/// The device to open for `nom`; none for the system's default input (no name, or a name no
/// longer present). Throws, for a name, when no host API has that name. Call it right before
/// opening: on Linux it also points the sound server's PortAudio device at that microphone.
std::optional<int> index_micro(const std::optional<std::string>& nom);

/// The rule over PortAudio's own lists: the road of Windows, built everywhere.
std::vector<std::string> micros_portaudio();
std::optional<int> index_portaudio(const std::optional<std::string>& nom);

/// The rule over the library's lists, whatever the system.
std::vector<std::string> micros_parmi(const std::vector<std::string>& apis,
                                      const std::vector<hote::sounddevice::Appareil>& appareils,
                                      std::string_view api);
std::optional<int> index_parmi(const std::vector<std::string>& apis,
                               const std::vector<hote::sounddevice::Appareil>& appareils,
                               std::string_view api, std::string_view nom);

}  // namespace copilote::parole
