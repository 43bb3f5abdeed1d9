#include "copilote/parole/modeles.hpp"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <system_error>

#include "copilote/chemins.hpp"
#include "hote/onnx_asr.hpp"
#include "hote/whisper.hpp"
#include "socle/fil.hpp"
#include "socle/horloge.hpp"

namespace copilote::parole {
namespace {

using namespace std::chrono_literals;

constexpr std::uintmax_t OCTETS_PAR_MO = 1'000'000;
constexpr std::uintmax_t SEUIL_PROGRES_MO = 5;
constexpr int FILS_PARAKEET = 4;

std::mutex verrou_lecteur;
std::function<Emplacement()> lecteur_courant;

Emplacement emplacement() {
  std::function<Emplacement()> lecteur;
  {
    std::lock_guard garde(verrou_lecteur);
    lecteur = lecteur_courant;
  }
  if (lecteur) return lecteur();
  return {chemins().emballe, chemins().donnees};
}

std::filesystem::path dossier_modeles(const Emplacement& e) {
  return e.donnees / "modeles";
}

// Held for the whole of a request, load and download included. Never destroyed: the models
// are let go by the exit hook, while the interpreter can still take them.
std::mutex verrou_modeles;
std::map<std::string, hote::Objet, std::less<>>& modeles() {
  static auto* cache = new std::map<std::string, hote::Objet, std::less<>>();
  return *cache;
}

/// What the folder holds now. A download renames and removes files as it goes: one that
/// vanishes while it is counted counts nothing.
std::uintmax_t taille(const std::filesystem::path& dossier) {
  std::error_code erreur;
  std::uintmax_t somme = 0;
  for (std::filesystem::recursive_directory_iterator it(dossier, erreur), fin; !erreur && it != fin;
       it.increment(erreur)) {
    std::error_code ignoree;
    if (!it->is_regular_file(ignoree)) continue;
    const std::uintmax_t octets = it->file_size(ignoree);
    if (!ignoree) somme += octets;
  }
  return somme;
}

}  // namespace

void lire_emplacement_par(std::function<Emplacement()> lecteur) {
  std::lock_guard garde(verrou_lecteur);
  lecteur_courant = std::move(lecteur);
}

hote::Objet avec_suivi_telechargement(const std::function<hote::Objet()>& charger,
                                      const Statut& sur_statut, const std::string& message,
                                      std::string_view quoi, int total) {
  const Emplacement e = emplacement();
  if (!e.emballe) {
    sur_statut(message);
    return charger();
  }
  const std::filesystem::path dossier = dossier_modeles(e);
  sur_statut(message);
  socle::Fil progres("progression du téléchargement", [&](std::stop_token arret) {
    const std::uintmax_t depart = taille(dossier);
    while (socle::Horloge::dormir(1s, arret)) {
      const std::uintmax_t maintenant = taille(dossier);
      const std::uintmax_t recus = maintenant > depart ? (maintenant - depart) / OCTETS_PAR_MO : 0;
      if (recus > SEUIL_PROGRES_MO)
        sur_statut(fmt::format("Premier usage : téléchargement du modèle {}, {} Mo sur environ {}…",
                               quoi, recus, total));
    }
  });
  return charger();  // leaving stops and joins the progress thread, on failure as well
}

hote::Objet whisper_partage(const std::string& nom) {
  std::lock_guard garde(verrou_modeles);
  auto& cache = modeles();
  if (auto trouve = cache.find(nom); trouve != cache.end()) return trouve->second;
  const Emplacement e = emplacement();
  std::optional<std::filesystem::path> dossier;
  if (e.emballe) dossier = dossier_modeles(e);
  hote::Objet modele = hote::whisper::charger(nom, dossier);
  cache.emplace(nom, modele);
  return modele;
}

hote::Objet parakeet_partage() {
  std::lock_guard garde(verrou_modeles);
  auto& cache = modeles();
  const Emplacement e = emplacement();
  if (auto trouve = cache.find(e.parakeet); trouve != cache.end()) return trouve->second;
  std::optional<std::filesystem::path> dossier;
  if (e.emballe) dossier = dossier_modeles(e) / DOSSIER_PARAKEET;
  hote::Objet modele;
  try {
    modele = hote::onnx_asr::charger(e.parakeet, dossier, e.quantification, FILS_PARAKEET);
  } catch (const hote::ErreurPython& erreur) {
    // The library takes any existing folder for a complete model: one that an interrupted
    // download left behind would fail for ever.
    if (erreur.classe() != "ModelFileNotFoundError" || !dossier) throw;
    std::error_code ignore;
    std::filesystem::remove_all(*dossier, ignore);
    modele = hote::onnx_asr::charger(e.parakeet, dossier, e.quantification, FILS_PARAKEET);
  }
  cache.emplace(e.parakeet, modele);
  return modele;
}

void oublier_modeles() {
  std::map<std::string, hote::Objet, std::less<>> partants;
  {
    std::lock_guard garde(verrou_modeles);
    partants.swap(modeles());
  }
}

}  // namespace copilote::parole
