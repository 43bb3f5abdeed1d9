/*
 * Turns PortAudio's device list into microphone names, and a chosen name back into a device index.
 * Both directions find the host API's position in the API list, then keep the devices that carry
 * it and have an input. The rules take their lists as arguments; the PortAudio functions feed them
 * the live ones.
 */
#include "copilote/parole/micros.hpp"

#include <algorithm>
#include <stdexcept>

#include "plateforme/drapeaux.hpp"

namespace copilote::parole {
namespace {

int position_api(const std::vector<std::string>& apis, std::string_view api) {
  const auto trouvee = std::find(apis.begin(), apis.end(), api);
  if (trouvee == apis.end())
    throw std::runtime_error("Aucune interface audio « " + std::string(api) +
                             " » : les micros ne peuvent pas être listés.");
  return static_cast<int>(trouvee - apis.begin());
}

}  // namespace

std::vector<std::string> micros_parmi(const std::vector<std::string>& apis,
                                      const std::vector<hote::sounddevice::Appareil>& appareils,
                                      std::string_view api) {
  const int position = position_api(apis, api);
  std::vector<std::string> noms;
  for (const auto& appareil : appareils) {
    if (appareil.api != position || appareil.entrees <= 0) continue;
    // Names A, B, A give A, B; `index_parmi` then opens the first A.
    if (std::find(noms.begin(), noms.end(), appareil.nom) != noms.end()) continue;
    noms.push_back(appareil.nom);
  }
  std::erase_if(noms, [](const std::string& nom) {
    return nom.find("Mapper") != std::string::npos || nom.find("Mappeur") != std::string::npos;
  });
  return noms;
}

std::optional<int> index_parmi(const std::vector<std::string>& apis,
                               const std::vector<hote::sounddevice::Appareil>& appareils,
                               std::string_view api, std::string_view nom) {
  const int position = position_api(apis, api);
  // The index counts every device, not just the kept ones: with an output at 0 and the wanted
  // microphone at 1, it is 1.
  for (std::size_t i = 0; i < appareils.size(); ++i)
    if (appareils[i].api == position && appareils[i].entrees > 0 && appareils[i].nom == nom)
      return static_cast<int>(i);
  return std::nullopt;
}

std::vector<std::string> micros_portaudio() {
  return micros_parmi(hote::sounddevice::apis(), hote::sounddevice::appareils(),
                      plateforme::API_MICRO);
}

std::optional<int> index_portaudio(const std::optional<std::string>& nom) {
  // Returns before any list is read, so the default input needs no matching host API.
  if (!nom || nom->empty()) return std::nullopt;
  return index_parmi(hote::sounddevice::apis(), hote::sounddevice::appareils(),
                     plateforme::API_MICRO, *nom);
}

#ifdef _WIN32
std::vector<std::string> micros_disponibles() {
  return micros_portaudio();
}
std::optional<int> index_micro(const std::optional<std::string>& nom) {
  return index_portaudio(nom);
}
#endif

}  // namespace copilote::parole
