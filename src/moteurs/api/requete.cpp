/*
 * Builds the parts of an Anthropic request and the client that sends it. The address in force is
 * one string for the whole process, guarded by a mutex. A client receives its own copy when it is
 * made, so a later replacement does not reach it.
 */
#include "moteurs/api/requete.hpp"

#include <mutex>
#include <utility>

#include "moteurs/config.hpp"
#include "moteurs/flux.hpp"
#include "moteurs/saisie.hpp"

namespace moteurs {
namespace {

constexpr std::string_view ADRESSE_PAR_DEFAUT = "https://api.anthropic.com";

std::mutex verrou_adresse;
// The caller holds `verrou_adresse` for as long as it uses the reference.
std::string& adresse() {
  static std::string valeur(ADRESSE_PAR_DEFAUT);
  return valeur;
}

socle::Json marque_cache() {
  return {{"type", "ephemeral"}};
}

}  // namespace

std::string identifiant_api(std::string_view alias) {
  if (const auto identifiant = modele_api(alias)) return std::string(*identifiant);
  throw ErreurMoteur("Modèle inconnu : " + std::string(alias));
}

socle::Json outil_recherche(std::string_view alias) {
  return {{"type", alias == "sonnet" ? "web_search_20260209" : "web_search_20250305"},
          {"name", "web_search"},
          {"max_uses", 5}};
}

std::vector<hote::anthropic::Message> avec_cache(std::vector<hote::anthropic::Message> messages) {
  if (messages.empty()) return messages;
  auto& dernier = messages.back();
  if (const auto* texte = std::get_if<std::string>(&dernier.contenu)) {
    // A plain string has no block to carry the mark, so it becomes an array of one text block. The
    // array is complete before the assignment destroys the string that `texte` points to.
    dernier.contenu = socle::Json::array(
        {{{"type", "text"}, {"text", *texte}, {"cache_control", marque_cache()}}});
  } else if (auto* blocs = std::get_if<socle::Json>(&dernier.contenu)) {
    // An empty array has no last block and stays unmarked.
    if (blocs->is_array() && !blocs->empty()) blocs->back()["cache_control"] = marque_cache();
  } else {
    // Content that is neither text nor JSON is not edited here; the mark travels beside it.
    dernier.sur_dernier_bloc = {{"cache_control", marque_cache()}};
  }
  return messages;
}

std::string adresse_api() {
  std::lock_guard garde(verrou_adresse);
  return adresse();
}

std::string remplacer_adresse_api(std::string nouvelle) {
  std::lock_guard garde(verrou_adresse);
  return std::exchange(adresse(), std::move(nouvelle));
}

std::string cle_api_requise() {
  auto cle = cle_api();
  // An empty key counts as none.
  if (!cle || cle->empty()) throw ErreurMoteur(SANS_CLE_API);
  verifier_cle(*cle);
  return *cle;
}

// `cle` is declared before `client`, so the client is built from the member, already set, and not
// from the moved-from parameter.
ClientApi::ClientApi(std::string cle_donnee, std::optional<std::chrono::seconds> silence_max)
    : cle(std::move(cle_donnee)), client(cle, adresse_api(), silence_max) {}

std::shared_ptr<ClientApi> client_api(std::string cle,
                                      std::optional<std::chrono::seconds> silence_max) {
  return std::make_shared<ClientApi>(std::move(cle), silence_max);
}

}  // namespace moteurs
