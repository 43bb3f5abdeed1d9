#include "moteurs/config.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "hote/environnement.hpp"
#include "hote/keyring.hpp"
#include "hote/processus.hpp"
#include "moteurs/claude/consignes.hpp"
#include "plateforme/dossiers.hpp"
#include "socle/fichiers.hpp"
#include "socle/json.hpp"
#include "socle/texte.hpp"

namespace moteurs {
namespace {

constexpr std::array<std::pair<Moteur, std::string_view>, 4> CLES_MOTEURS = {{
    {Moteur::claude_code, "claude_code"},
    {Moteur::api, "api"},
    {Moteur::compatible, "compatible"},
    {Moteur::aucun, "aucun"},
}};

// The search path's separator: ';' where paths are written with backslashes.
constexpr char SEPARATEUR_PATH = std::filesystem::path::preferred_separator == '/' ? ':' : ';';

/// The engine settings. Each entry is read and replaced whole, under the lock; nothing is
/// called, and no reader is copied or released, while it is held (a reader may hold an
/// interpreter object, whose copy takes the GIL).
struct Reglages {
  std::mutex verrou;
  Moteur moteur = Moteur::claude_code;
  std::optional<std::filesystem::path> cache;  ///< none: the temporary folder
  std::shared_ptr<const LectureCompatibles> compatibles;
  /// Whether an Anthropic key is stored: asked of the store when the engine is configured and
  /// known from then on, so that no caller (the event loop among them) waits for the store.
  std::optional<bool> cle_api_presente;
  /// The first configuration comes from the settings file, before the page can change them.
  bool configure = false;
};

Reglages& reglages() {
  static Reglages etat;
  return etat;
}

std::optional<std::string> lire_cle(std::string_view utilisateur) {
  try {
    return hote::keyring::lire(COFFRE_SERVICE, utilisateur);
  } catch (...) {
    // No store, a locked one or no package: the engine simply counts as not usable.
    return std::nullopt;
  }
}

void enregistrer_cle(std::string_view utilisateur, std::string_view cle) {
  hote::keyring::charger();
  if (!cle.empty()) {
    hote::keyring::ecrire(COFFRE_SERVICE, utilisateur, cle);
    return;
  }
  try {
    hote::keyring::effacer(COFFRE_SERVICE, utilisateur);
  } catch (...) {
    // Nothing stored, or the store refused: either way no key is left to use.
  }
}

// The compatible key's entry: a JSON object of the key and the address it was stored for.
// Entries written before that hold the bare key, bound to no address until the first
// configuration binds them to the address then saved.
constexpr std::string_view ENTREE_CLE = "cle";
constexpr std::string_view ENTREE_ADRESSE = "adresse";

struct CleCompatible {
  std::string cle;
  std::optional<std::string> adresse;  ///< none for a bare key
};

std::string ecrire_entree(std::string_view cle, std::string_view adresse) {
  socle::Json entree = socle::Json::object();
  entree[std::string(ENTREE_CLE)] = std::string(cle);
  entree[std::string(ENTREE_ADRESSE)] = std::string(adresse);
  return socle::ecrire_json(entree);
}

CleCompatible lire_entree(const std::string& entree) {
  if (!entree.empty() && entree.front() == '{') {
    try {
      const socle::Json objet = socle::lire_json(entree);
      const auto cle = objet.find(ENTREE_CLE);
      const auto adresse = objet.find(ENTREE_ADRESSE);
      if (cle != objet.end() && cle->is_string() && adresse != objet.end() && adresse->is_string())
        return {cle->get<std::string>(), adresse->get<std::string>()};
    } catch (const socle::ErreurJson&) {
      // Not ours: a bare key that happens to begin with a brace.
    }
  }
  return {entree, std::nullopt};
}

std::optional<CleCompatible> cle_compatible_stockee() {
  auto entree = lire_cle(COFFRE_COMPATIBLE);
  if (!entree) return std::nullopt;
  return lire_entree(*entree);
}

void lier_cle_nue(const std::string& adresse) {
  const auto stockee = cle_compatible_stockee();
  if (!stockee || stockee->adresse || stockee->cle.empty() || adresse.empty()) return;
  try {
    enregistrer_cle(COFFRE_COMPATIBLE, ecrire_entree(stockee->cle, adresse));
  } catch (...) {
    // Left bare, the key is simply never sent: the user pastes it again.
  }
}

/// What decides where a request goes: scheme, host and port.
struct Origine {
  std::string schema;
  std::string hote;
  int port = 0;
  bool operator==(const Origine&) const = default;
};

std::string minuscules_ascii(std::string_view texte) {
  std::string sortie(texte);
  for (char& c : sortie)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return sortie;
}

bool hote_sain(std::string_view hote) {
  if (hote.empty()) return false;
  for (const char c : hote) {
    const auto octet = static_cast<unsigned char>(c);
    // Anything that another URL reader could take for a separator or an escape disqualifies.
    if (octet <= 0x20 || octet == 0x7F || c == '\\' || c == '%' || c == '@' || c == '/' ||
        c == '?' || c == '#')
      return false;
  }
  return true;
}

/// The origin of an http(s) address, or none when it is not one that can be told for sure.
std::optional<Origine> origine(std::string_view url) {
  const auto separation = url.find("://");
  if (separation == std::string_view::npos) return std::nullopt;
  Origine resultat;
  resultat.schema = minuscules_ascii(url.substr(0, separation));
  int port_par_defaut = 0;
  if (resultat.schema == "http")
    port_par_defaut = 80;
  else if (resultat.schema == "https")
    port_par_defaut = 443;
  else
    return std::nullopt;
  std::string_view autorite = url.substr(separation + 3);
  autorite = autorite.substr(0, autorite.find_first_of("/?#"));
  // Some readers end the authority at a backslash too: such an address is never trusted.
  if (autorite.find('\\') != std::string_view::npos) return std::nullopt;
  if (const auto arobase = autorite.rfind('@'); arobase != std::string_view::npos)
    autorite = autorite.substr(arobase + 1);
  std::string_view hote = autorite;
  std::string_view port;
  if (autorite.starts_with('[')) {
    const auto fermeture = autorite.find(']');
    if (fermeture == std::string_view::npos) return std::nullopt;
    hote = autorite.substr(0, fermeture + 1);
    const std::string_view reste = autorite.substr(fermeture + 1);
    if (!reste.empty()) {
      if (reste.front() != ':') return std::nullopt;
      port = reste.substr(1);
    }
  } else if (const auto deux_points = autorite.find(':'); deux_points != std::string_view::npos) {
    hote = autorite.substr(0, deux_points);
    port = autorite.substr(deux_points + 1);
  }
  if (!hote_sain(hote)) return std::nullopt;
  resultat.hote = socle::minuscules(hote);
  resultat.port = port_par_defaut;
  if (!port.empty()) {
    int valeur = 0;
    const auto [fin, erreur] = std::from_chars(port.data(), port.data() + port.size(), valeur);
    if (erreur != std::errc{} || fin != port.data() + port.size() || valeur < 0 || valeur > 65535)
      return std::nullopt;
    resultat.port = valeur;
  }
  return resultat;
}

std::vector<std::filesystem::path> dossiers_absolus_du_path() {
  std::vector<std::filesystem::path> dossiers;
  const auto path = hote::environnement::variable("PATH");
  if (!path) return dossiers;
  std::string_view reste = *path;
  while (true) {
    const auto fin = reste.find(SEPARATEUR_PATH);
    const std::string_view entree = reste.substr(0, fin);
    // A relative entry (empty, ".", "bin") would find a program in whatever folder the
    // application was started from.
    if (!entree.empty()) {
      std::filesystem::path dossier = socle::chemin(entree);
      if (dossier.is_absolute()) dossiers.push_back(std::move(dossier));
    }
    if (fin == std::string_view::npos) break;
    reste.remove_prefix(fin + 1);
  }
  return dossiers;
}

}  // namespace

std::string_view cle_du_moteur(Moteur moteur) {
  for (const auto& [valeur, cle] : CLES_MOTEURS)
    if (valeur == moteur) return cle;
  return "claude_code";
}

std::optional<std::string_view> modele_api(std::string_view alias) {
  for (const auto& modele : MODELES_API)
    if (modele.alias == alias) return modele.identifiant;
  return std::nullopt;
}

void configurer(std::string_view moteur, std::filesystem::path dossier,
                LectureCompatibles lecture) {
  Moteur choisi = Moteur::claude_code;
  for (const auto& [valeur, cle] : CLES_MOTEURS)
    if (cle == moteur) choisi = valeur;
  auto nouvelle =
      lecture ? std::make_shared<const LectureCompatibles>(std::move(lecture)) : nullptr;
  const auto nouvelle_lecture = nouvelle;
  const auto cle = choisi == Moteur::api ? lire_cle(COFFRE_API) : std::nullopt;
  auto& etat = reglages();
  std::shared_ptr<const LectureCompatibles> ancienne;  // released after the lock
  bool premiere = false;
  {
    std::lock_guard garde(etat.verrou);
    premiere = !std::exchange(etat.configure, true);
    etat.moteur = choisi;
    etat.cache = dossier;
    ancienne = std::exchange(etat.compatibles, std::move(nouvelle));
    etat.cle_api_presente =
        choisi == Moteur::api ? std::optional<bool>(cle && !cle->empty()) : std::nullopt;
  }
  if (premiere && nouvelle_lecture) lier_cle_nue((*nouvelle_lecture)().url);
  // Instruction files whose deletion an earlier run never reached hold the user's documents.
  claude::nettoyer_consignes(dossier);
}

Moteur moteur_actif() {
  auto& etat = reglages();
  std::lock_guard garde(etat.verrou);
  return etat.moteur;
}

std::filesystem::path dossier_cache() {
  auto& etat = reglages();
  {
    std::lock_guard garde(etat.verrou);
    if (etat.cache) return *etat.cache;
  }
  return hote::environnement::dossier_temporaire();
}

ParametresCompatibles compatibles() {
  std::shared_ptr<const LectureCompatibles> lecture;
  {
    auto& etat = reglages();
    std::lock_guard garde(etat.verrou);
    lecture = etat.compatibles;
  }
  return lecture ? (*lecture)() : ParametresCompatibles{};
}

namespace {

bool cle_api_presente() {
  auto& etat = reglages();
  {
    std::lock_guard garde(etat.verrou);
    if (etat.cle_api_presente) return *etat.cle_api_presente;
  }
  const auto cle = lire_cle(COFFRE_API);
  const bool presente = cle && !cle->empty();
  std::lock_guard garde(etat.verrou);
  etat.cle_api_presente = presente;
  return presente;
}

}  // namespace

bool moteur_configure() {
  switch (moteur_actif()) {
    case Moteur::aucun:
      return false;
    case Moteur::api:
      return cle_api_presente();
    case Moteur::compatible: {
      const auto parametres = compatibles();
      return !parametres.url.empty() && !parametres.modele.empty();
    }
    case Moteur::claude_code:
      break;
  }
  return chemin_claude().has_value();
}

bool recherche_disponible() {
  const Moteur moteur = moteur_actif();
  return moteur == Moteur::claude_code || moteur == Moteur::api;
}

std::string nom_ia() {
  const Moteur actif = moteur_actif();
  return actif == Moteur::claude_code || actif == Moteur::api ? "Claude" : "L'IA";
}

std::optional<std::filesystem::path> chemin_claude() {
  for (const auto& dossier : dossiers_absolus_du_path()) {
    // A name with a folder part is looked up in that folder alone, with the system's
    // executable extensions, and never in the current folder.
    if (auto trouve =
            hote::processus::trouver_programme(socle::texte_du_chemin(dossier / "claude")))
      return trouve;
  }
  for (const auto& emplacement : plateforme::emplacements_claude()) {
    std::error_code erreur;
    if (std::filesystem::exists(emplacement, erreur)) return emplacement;
  }
  return std::nullopt;
}

bool coffre_utilisable() {
  // The package's stand-ins when no store is usable: one that fails every call, and one that
  // forgets what it is given.
  constexpr std::array<std::string_view, 2> FAUX_COFFRES{"keyring.backends.fail.Keyring",
                                                         "keyring.backends.null.Keyring"};
  try {
    return std::ranges::find(FAUX_COFFRES, hote::keyring::nom_du_coffre()) == FAUX_COFFRES.end();
  } catch (...) {
    return false;  // no package, or none of its stores can even be chosen
  }
}

bool cle_nouvelle(std::string_view cle, std::string_view url) {
  return !cle.empty() && cle_pour(url) != cle;
}

bool cle_sans_coffre(std::string_view cle, std::string_view url) {
  return cle_nouvelle(cle, url) && !coffre_utilisable();
}

std::optional<std::string> cle_api() {
  return lire_cle(COFFRE_API);
}

std::optional<std::string> cle_compatible() {
  auto stockee = cle_compatible_stockee();
  if (!stockee) return std::nullopt;
  return std::move(stockee->cle);
}

void enregistrer_cle_api(std::string_view cle) {
  enregistrer_cle(COFFRE_API, cle);
  auto& etat = reglages();
  std::lock_guard garde(etat.verrou);
  etat.cle_api_presente = !cle.empty();
}

void enregistrer_cle_compatible(std::string_view cle, std::string_view adresse) {
  enregistrer_cle(COFFRE_COMPATIBLE, cle.empty() ? std::string() : ecrire_entree(cle, adresse));
}

std::optional<std::string> cle_pour(std::string_view url) {
  const auto demandee = origine(url);
  if (!demandee) return std::nullopt;
  auto stockee = cle_compatible_stockee();
  if (!stockee || !stockee->adresse) return std::nullopt;
  const auto enregistree = origine(*stockee->adresse);
  if (!enregistree || *enregistree != *demandee) return std::nullopt;
  return std::move(stockee->cle);
}

}  // namespace moteurs
