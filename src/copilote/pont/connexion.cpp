// The page's connection panel: which AI engine is used, and the set-up of each one. A key is
// only ever tested, stored in the credential store or sent to its own service: the settings
// and the page learn whether one exists, never what it is.
#include <exception>

#include "beta/usage.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/pont/api.hpp"
#include "moteurs/api/cle.hpp"
#include "moteurs/catalogue.hpp"
#include "moteurs/claude/etat.hpp"
#include "moteurs/compatible/requetes.hpp"
#include "moteurs/config.hpp"
#include "moteurs/saisie.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

using socle::Json;

constexpr const char* CLE_D_ABORD = "Colle d'abord ta clé API, puis choisis le modèle.";
constexpr const char* AUCUN_MODELE = "Aucun modèle utilisable proposé par ce service";

Json echec(const std::string& message) {
  return {{"ok", false}, {"message", message}};
}

/// The connection state after a successful set-up, with the test's message; a failure of the
/// engine change as it stands.
Json reussite(Json etat, const std::string& message) {
  if (etat.contains("ok")) return etat;
  etat["ok"] = true;
  etat["message"] = message;
  return etat;
}

/// The setting `compatible` as the page may read it: an object, without anything named like
/// the key whose presence alone is told.
Json reglage_compatible(const Reglages& reglages) {
  Json compatible = reglages.valeur("compatible");
  if (!compatible.is_object()) return Json::object();
  compatible.erase("cle");
  return compatible;
}

bool present(const std::optional<std::string>& cle) {
  return cle && !cle->empty();
}

/// The key that goes with a request to `url`: the one pasted, else the stored one when it
/// belongs to that address.
std::optional<std::string> cle_a_envoyer(const std::string& collee, const std::string& url) {
  const std::string_view propre = socle::rogner(collee);
  if (!propre.empty()) return std::string(propre);
  return moteurs::cle_pour(url);
}

}  // namespace

Json Api::connexion() const {
  Json compatible = reglage_compatible(c_.reglages());
  const moteurs::claude::EtatClaudeCode claude = moteurs::claude::etat_claude_code();
  const bool ia = moteurs::moteur_configure() &&
                  (moteurs::moteur_actif() != moteurs::Moteur::claude_code || claude.connecte);

  Json etat_claude = {{"installe", claude.installe}, {"connecte", claude.connecte}};
  if (claude.abonnement) etat_claude["abonnement"] = *claude.abonnement;
  compatible["cle"] = present(moteurs::cle_compatible());
  return {{"moteur", moteurs::cle_du_moteur(moteurs::moteur_actif())},
          {"claude_code", std::move(etat_claude)},
          {"api", {{"cle", present(moteurs::cle_api())}}},
          {"compatible", std::move(compatible)},
          {"fournisseurs", moteurs::table_des_fournisseurs()},
          {"ia", ia}};
}

void Api::installer_claude_code() const {
  moteurs::claude::installer_claude_code();
}

bool Api::connecter_claude_code() const {
  return moteurs::claude::connecter_claude_code();
}

Json Api::utiliser(const std::string& moteur) {
  if (std::optional<std::string> erreur = c_.reglages().changer_et_enregistrer("moteur", moteur))
    return echec(*erreur);
  c_.configurer_moteur();
  c_.recharger_connaissances();
  const Json fournisseur = moteur == "compatible"
                               ? reglage_compatible(c_.reglages()).value("fournisseur", Json())
                               : Json();
  beta::noter("ia_connectee", {{"moteur", moteur}, {"fournisseur", fournisseur}});
  return connexion();
}

Json Api::cle_api(const std::string& cle) {
  const std::string propre(socle::rogner(cle));
  // The key already kept needs no writing: a store that reads and refuses changes serves it.
  const bool nouvelle = moteurs::cle_api() != propre;
  if (nouvelle && !moteurs::coffre_utilisable()) return echec(moteurs::COFFRE_INDISPONIBLE);
  const auto [ok, message] = moteurs::tester_cle_api(propre);
  if (!ok) return echec(message);
  try {
    if (nouvelle) moteurs::enregistrer_cle_api(propre);
  } catch (const std::exception&) {
    return echec(moteurs::COFFRE_INDISPONIBLE);
  }
  return reussite(utiliser("api"), message);
}

Json Api::lister_modeles(const std::string& url, const std::string& cle) const {
  if (auto defaut = moteurs::defaut_d_adresse(url)) return echec(*defaut);
  const std::optional<std::string> envoyee = cle_a_envoyer(cle, url);
  // A service on this computer may need no key; any other does.
  if (!envoyee && url.find("localhost") == std::string::npos &&
      url.find("127.0.0.1") == std::string::npos)
    return echec(CLE_D_ABORD);
  try {
    return {{"ok", true}, {"modeles", moteurs::modeles_compatibles(url, envoyee)}};
  } catch (const std::exception& e) {
    return echec(moteurs::erreur_lisible(e));
  }
}

Json Api::configurer_compatible(const std::string& fournisseur, const std::string& url,
                                const std::string& cle, const std::string& modele) {
  if (auto defaut = moteurs::defaut_d_adresse(url)) return echec(*defaut);
  const std::optional<std::string> envoyee = cle_a_envoyer(cle, url);
  // A key that the test would accept and the store refuse: said before any request.
  if (envoyee && moteurs::cle_sans_coffre(*envoyee, url))
    return echec(moteurs::COFFRE_INDISPONIBLE);
  std::string choisi = modele;
  if (choisi.empty()) {
    try {
      const std::optional<std::string> conseille =
          moteurs::modele_conseille(fournisseur, moteurs::modeles_compatibles(url, envoyee));
      if (!conseille) return echec(AUCUN_MODELE);
      choisi = *conseille;
    } catch (const std::exception& e) {
      return echec(moteurs::erreur_lisible(e));
    }
  }
  const auto [ok, message] = moteurs::tester_compatible(url, envoyee.value_or(""), choisi);
  if (!ok) return echec(message);
  if (std::optional<std::string> erreur = c_.reglages().changer_et_enregistrer(
          "compatible", {{"fournisseur", fournisseur}, {"url", url}, {"modele", choisi}}))
    return echec(*erreur);
  return reussite(utiliser("compatible"), message);
}

}  // namespace copilote
