/*
 * Builds the bearer header, fetches a service's model list, words failures in French and tries out
 * settings before they are saved. The model list uses its own HTTP client, while the connection
 * test goes through the same streamed chat request as live messages, so a passing test has
 * exercised that path. Nothing is kept here between calls: the only lasting effect is the key that
 * the test writes to the credential store, as its last step.
 */
#include "moteurs/compatible/requetes.hpp"

#include <algorithm>
#include <chrono>

#include "moteurs/compatible/flux_compatible.hpp"
#include "moteurs/config.hpp"
#include "moteurs/flux.hpp"
#include "moteurs/saisie.hpp"
#include "socle/json.hpp"
#include "socle/texte.hpp"

namespace moteurs {
namespace {

using namespace std::chrono_literals;

// One time-out for every wait of the model list; the environment's proxies are not used.
const hote::ClientHttp::Options DELAIS_LISTE{15s, 15s, false};
constexpr const char* QUESTION = "Réponds seulement : OK";

}  // namespace

hote::Entetes entetes(const std::optional<std::string>& cle) {
  // An empty key counts as no key, so that "Bearer " is never sent with nothing after it.
  if (!cle || cle->empty()) return {};
  verifier_cle(*cle);
  return {{"Authorization", "Bearer " + *cle}};
}

std::optional<std::string> phrase_du_statut(long long statut) {
  if (statut == 401 || statut == 403)
    return "Clé refusée : vérifie qu'elle est bien copiée en entier, ou crée-en une.";
  if (statut == 429)
    return "Le service refuse pour l'instant (quota ou crédit épuisé) : vérifie ton compte.";
  if (statut == 404) return "Adresse inconnue : vérifie l'adresse de l'API.";
  // None lets the caller word the rest itself: erreur_lisible puts a 500 in its general sentence,
  // with the number.
  return std::nullopt;
}

std::string cause_d_echec(hote::EchecHttp::Genre genre) {
  switch (genre) {
    case hote::EchecHttp::Genre::connexion:
      return "connexion refusée ou serveur introuvable.";
    case hote::EchecHttp::Genre::delai:
      return "pas de réponse à temps.";
    case hote::EchecHttp::Genre::adresse:
      return "cette adresse ne peut pas être appelée, vérifie l'adresse de l'API.";
    default:
      return "la connexion a été coupée ou la réponse est illisible.";
  }
}

std::string adresse_de_base(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

std::vector<std::string> modeles_compatibles(std::string_view url,
                                             const std::optional<std::string>& cle) {
  // The address and the key are checked before the client exists: bad input throws with no request
  // made.
  verifier_adresse(url);
  const hote::Entetes avec_cle = entetes(cle);
  hote::ClientHttp client(DELAIS_LISTE);
  const socle::Json liste =
      socle::lire_json(client.obtenir(adresse_de_base(url) + "/models", avec_cle));
  if (!liste.is_object()) throw ErreurMoteur("La liste des modèles n'est pas un objet JSON.");
  std::vector<std::string> identifiants;
  const auto donnees = liste.find("data");
  // An object without "data" counts as an empty list; "data" of another type is an error.
  if (donnees == liste.end()) return identifiants;
  if (!donnees->is_array()) throw ErreurMoteur("La liste des modèles n'est pas une liste.");
  for (const auto& modele : *donnees) {
    const auto identifiant = modele.is_object() ? modele.find("id") : modele.end();
    // The object test comes first, so the iterator is compared and read only when it came from
    // this element. One bad entry fails the whole list.
    if (!modele.is_object() || identifiant == modele.end() || !identifiant->is_string())
      throw ErreurMoteur("Un modèle de la liste n'a pas d'identifiant.");
    identifiants.push_back(identifiant->get<std::string>());
  }
  // UTF-8 in byte order is code-point order.
  std::sort(identifiants.begin(), identifiants.end());
  return identifiants;
}

std::string erreur_lisible(const std::exception& erreur) {
  // Only input errors keep their own text; the others get one of the fixed sentences below.
  if (dynamic_cast<const ErreurSaisie*>(&erreur) != nullptr) return erreur.what();
  try {
    if (const auto* python = dynamic_cast<const hote::ErreurPython*>(&erreur)) {
      const auto echec = hote::decrire_echec_http(python->exception());
      switch (echec.genre) {
        case hote::EchecHttp::Genre::statut:
          // 429 gives the quota sentence, 503 the general one with "(503)".
          return phrase_du_statut(echec.statut)
              .value_or("Le service a répondu par une erreur (" + std::to_string(echec.statut) +
                        "). Réessaie dans un instant.");
        case hote::EchecHttp::Genre::adresse:
          return "Adresse invalide : vérifie l'adresse de l'API.";
        case hote::EchecHttp::Genre::connexion:
        case hote::EchecHttp::Genre::delai:
          return "Le service ne répond pas : vérifie ta connexion, ou que l'IA locale est lancée.";
        default:
          break;
      }
    }
  } catch (...) {
    // An error that cannot be read is one more unexpected answer.
  }
  return "Le service n'a pas répondu comme prévu. Réessaie dans un instant.";
}

std::pair<bool, std::string> tester_compatible(std::string_view url, std::string_view cle,
                                               std::string_view modele) {
  if (cle_sans_coffre(cle, url)) return {false, COFFRE_INDISPONIBLE};
  // The key already kept for this address needs no writing: a store that reads and refuses
  // changes still serves it.
  const bool nouvelle = cle_nouvelle(cle, url);
  // An empty key becomes none: the test then goes out without a key, even if one is stored for
  // this address.
  const Destination essai{std::string(url), std::string(modele),
                          cle.empty() ? std::nullopt : std::optional(std::string(cle))};
  // The lambda holds its own copy of the settings under test, so the saved ones are not read.
  auto flux = flux_compatible([essai] { return essai; }, {{"user", QUESTION}}, "test");
  std::string reponse;
  try {
    EnCours en_cours(*flux);
    while (auto morceau = flux->suivant()) reponse += morceau->texte;
  } catch (const std::exception& e) {
    // Pieces already received are dropped: an answer cut midway fails the test.
    return {false, e.what()};
  }
  if (socle::rogner(reponse).empty()) return {false, "Réponse vide du service"};
  // A test without a key leaves the stored one alone: that key only ever goes to the address
  // it was stored for, and only the user removes it.
  if (nouvelle) {
    try {
      // Written only after a non-blank answer, so a refused key never replaces the stored one. If
      // the store fails here, the test fails although the service answered.
      enregistrer_cle_compatible(cle, url);
    } catch (const std::exception&) {
      return {false, COFFRE_INDISPONIBLE};
    }
  }
  return {true, "Connexion réussie"};
}

}  // namespace moteurs
