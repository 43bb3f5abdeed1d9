// PortAudio sees the sound server as one device, "pulse", whose input is the server's default
// source, or the source that PULSE_SOURCE names when a stream opens. The microphones offered
// are the server's sources, under their own names, and choosing one points "pulse" at it.
#include <algorithm>

#include "copilote/parole/micros.hpp"
#include "hote/environnement.hpp"
#include "hote/soundcard.hpp"
#include "plateforme/drapeaux.hpp"

namespace copilote::parole {
namespace {

constexpr std::string_view APPAREIL_SERVEUR = "pulse";
constexpr std::string_view SOURCE_CHOISIE = "PULSE_SOURCE";

std::vector<hote::sounddevice::Appareil> sources_du_serveur(
    const std::vector<hote::soundcard::Sortie>& sources, int api) {
  std::vector<hote::sounddevice::Appareil> sortie;
  for (const auto& source : sources) sortie.push_back({source.nom, api, 1});
  return sortie;
}

}  // namespace

std::vector<std::string> micros_disponibles() {
  const auto apis = hote::sounddevice::apis();
  const auto position = std::find(apis.begin(), apis.end(), plateforme::API_MICRO);
  const int api = position == apis.end() ? -1 : static_cast<int>(position - apis.begin());
  return micros_parmi(apis, sources_du_serveur(hote::soundcard::micros(), api),
                      plateforme::API_MICRO);
}

std::optional<int> index_micro(const std::optional<std::string>& nom) {
  if (!nom || nom->empty()) {
    hote::environnement::fixer_variable(SOURCE_CHOISIE, std::nullopt);  // the default source
    return std::nullopt;
  }
  const auto apis = hote::sounddevice::apis();
  const auto sources = hote::soundcard::micros();
  const auto position = std::find(apis.begin(), apis.end(), plateforme::API_MICRO);
  const int api = position == apis.end() ? -1 : static_cast<int>(position - apis.begin());
  const auto index =
      index_parmi(apis, sources_du_serveur(sources, api), plateforme::API_MICRO, *nom);
  if (!index) {
    hote::environnement::fixer_variable(SOURCE_CHOISIE, std::nullopt);
    return std::nullopt;
  }
  const auto appareils = hote::sounddevice::appareils();
  for (std::size_t i = 0; i < appareils.size(); ++i)
    if (appareils[i].api == api && appareils[i].entrees > 0 &&
        appareils[i].nom == APPAREIL_SERVEUR) {
      hote::environnement::fixer_variable(SOURCE_CHOISIE,
                                          sources[static_cast<std::size_t>(*index)].id);
      return static_cast<int>(i);
    }
  hote::environnement::fixer_variable(SOURCE_CHOISIE, std::nullopt);
  return std::nullopt;
}

}  // namespace copilote::parole
