/*
 * Turns the counters of a finished request into a JSON record and hands it to the one subscribed
 * callback. suivre_usage fills or empties a slot guarded by a mutex; signaler and
 * signaler_compatible take a shared copy of it, settle the model and the cost, then pass
 * everything to rapporter. The callback runs on the reporting thread with the lock already
 * released, so it may itself call suivre_usage.
 */
#include "moteurs/usage.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include "moteurs/config.hpp"
#include "socle/arrondi.hpp"

namespace moteurs {
namespace {

/// The callback slot. The callback is shared, so that neither copying nor releasing it (which
/// may take the GIL) happens under the lock.
struct Abonnement {
  std::mutex verrou;
  std::shared_ptr<const RappelUsage> rappel;
};

// A local static is built at the first call, and the language makes that safe when several threads
// arrive together.
Abonnement& abonnement() {
  static Abonnement etat;
  return etat;
}

/// A counter as the record carries it: an absent, null, false or zero value is 0.
long long compteur(const socle::Json& section, const char* nom) {
  if (!section.is_object()) return 0;
  const auto trouve = section.find(nom);
  if (trouve == section.end()) return 0;
  if (trouve->is_number_integer()) return trouve->get<long long>();
  // The fraction is dropped: 12.0 and 12.7 both read as 12. Text, arrays and objects fall through
  // to 0.
  if (trouve->is_number_float()) return static_cast<long long>(trouve->get<double>());
  if (trouve->is_boolean()) return trouve->get<bool>() ? 1 : 0;
  return 0;
}

// Takes the first entry whose alias matches exactly; an unknown alias has no price rather than a
// price of 0. For "sonnet" with 1000 input, 10000 cache-read and 500 output tokens and 2 searches:
// (2000 + 2000 + 5000) / 1000000 + 0.02 = 0.029 dollars.
std::optional<double> tarif(std::string_view alias, const Compteurs& usage) {
  for (const Prix& prix : PRIX) {
    if (prix.alias != alias) continue;
    // In the order of the price list: cache writes at 1.25 times the input price, reads at 0.1.
    return (static_cast<double>(usage.entree) * prix.entree +
            static_cast<double>(usage.cache_ecrit) * prix.entree * 1.25 +
            static_cast<double>(usage.cache_lu) * prix.entree * 0.1 +
            static_cast<double>(usage.sortie) * prix.sortie) /
               1000000 +
           static_cast<double>(usage.recherches) * PRIX_RECHERCHE;
  }
  return std::nullopt;
}

}  // namespace

Compteurs& Compteurs::operator+=(const Compteurs& autre) {
  entree += autre.entree;
  sortie += autre.sortie;
  cache_ecrit += autre.cache_ecrit;
  cache_lu += autre.cache_lu;
  recherches += autre.recherches;
  return *this;
}

Compteurs lire_compteurs(const socle::Json& usage) {
  Compteurs compteurs;
  compteurs.entree = compteur(usage, "input_tokens");
  compteurs.sortie = compteur(usage, "output_tokens");
  compteurs.cache_ecrit = compteur(usage, "cache_creation_input_tokens");
  compteurs.cache_lu = compteur(usage, "cache_read_input_tokens");
  if (usage.is_object()) {
    // The section may be null or of another type: compteur then answers 0.
    if (const auto outils = usage.find("server_tool_use"); outils != usage.end())
      compteurs.recherches = compteur(*outils, "web_search_requests");
  }
  return compteurs;
}

void suivre_usage(RappelUsage rappel) {
  auto& etat = abonnement();
  // An empty function becomes a null pointer, the one sign of "no callback" that the reporting
  // functions test.
  auto nouveau = rappel ? std::make_shared<const RappelUsage>(std::move(rappel)) : nullptr;
  // Declared outside the locked block so that the previous callback is released after the mutex. A
  // report already under way holds its own copy and may still call the old callback after this
  // function returns.
  std::shared_ptr<const RappelUsage> ancien;
  {
    std::lock_guard garde(etat.verrou);
    ancien = std::exchange(etat.rappel, std::move(nouveau));
  }
}

namespace {

// rappel must not be null: it is dereferenced untested, and both callers return early without one.
void rapporter(std::string_view fonction, Moteur moteur, const std::optional<std::string>& modele,
               const Compteurs& usage, std::optional<double> cout,
               const std::shared_ptr<const RappelUsage>& rappel) {
  socle::Json enregistrement = socle::Json::object();
  enregistrement["fonction"] = std::string(fonction);
  enregistrement["moteur"] = std::string(cle_du_moteur(moteur));
  enregistrement["modele"] = modele ? socle::Json(*modele) : socle::Json();
  enregistrement["entree"] = usage.entree;
  enregistrement["sortie"] = usage.sortie;
  enregistrement["cache_ecrit"] = usage.cache_ecrit;
  enregistrement["cache_lu"] = usage.cache_lu;
  enregistrement["recherches"] = usage.recherches;
  // An unknown cost is written as null, which keeps it distinct from a request that cost 0.
  enregistrement["cout_usd"] = cout ? socle::Json(socle::arrondi(*cout, 5)) : socle::Json();
  try {
    (*rappel)(enregistrement);
  } catch (...) {
    // The receiver's own failure never disturbs the request being reported.
  }
}

std::shared_ptr<const RappelUsage> rappel_courant() {
  auto& etat = abonnement();
  std::lock_guard garde(etat.verrou);
  return etat.rappel;
}

}  // namespace

void signaler(std::string_view fonction, const std::optional<std::string>& modele,
              const std::optional<Compteurs>& usage, std::optional<double> cout) {
  const auto rappel = rappel_courant();
  if (!rappel || !usage) return;
  const Moteur moteur = moteur_actif();
  // A cost given by the caller wins. Otherwise only the api engine is priced, and an alias missing
  // from PRIX leaves the cost empty.
  if (!cout && moteur == Moteur::api && modele) cout = tarif(*modele, *usage);
  std::optional<std::string> modele_du_releve = modele;
  // For this engine the record names the configured model, not the one passed in; an empty setting
  // is recorded as null.
  if (moteur == Moteur::compatible) {
    std::string configure = compatibles().modele;
    modele_du_releve =
        configure.empty() ? std::nullopt : std::optional<std::string>(std::move(configure));
  }
  rapporter(fonction, moteur, modele_du_releve, *usage, cout, rappel);
}

void signaler_compatible(std::string_view fonction, const std::string& modele,
                         const std::optional<Compteurs>& usage) {
  const auto rappel = rappel_courant();
  if (!rappel || !usage) return;
  // The model comes from the caller, not from compatibles() as in signaler, and the empty cost
  // goes straight to rapporter without passing through tarif.
  rapporter(fonction, moteur_actif(),
            modele.empty() ? std::nullopt : std::optional<std::string>(modele), *usage,
            std::nullopt, rappel);
}

}  // namespace moteurs
