/*
 * Sorts the raw text of a failed request into one of five fixed sentences. message_clair trims the
 * text, makes a lower-case copy and runs its tests in order, the first match winning. The
 * subscription and login tests count only while Claude Code is the active engine; a text that
 * matches nothing, an empty one included, gets the last sentence.
 */
#include "moteurs/erreurs.hpp"

#include "moteurs/config.hpp"
#include "socle/motif.hpp"
#include "socle/texte.hpp"

namespace moteurs {
namespace {

constexpr const char* ABONNEMENT = "Limite de ton abonnement Claude atteinte pour le moment.";
constexpr const char* DECONNECTE = "Claude Code n'est plus connecté : Réglages > Connexion à l'IA.";
constexpr const char* LIMITE = "Limite de ton IA atteinte pour le moment.";
constexpr const char* CLE_REFUSEE = "Clé refusée : Réglages > Connexion à l'IA.";
constexpr const char* MUETTE = "L'IA ne répond pas.";

// A status code counts after a blank, as a whole number: "4290 tokens" is no rate limit.
const socle::Motif& statut_limite() {
  static const socle::Motif motif(" 429(?!\\d)");
  return motif;
}
const socle::Motif& statut_refus() {
  // Takes 401 and 403 alike; " 4010" does not match, since a digit follows.
  static const socle::Motif motif(" 40[13](?!\\d)");
  return motif;
}
// "limit" with no letter right before it: "rate_limit_error" is one, "delimiter" is not.
const socle::Motif& limite() {
  static const socle::Motif motif("(?<!\\p{L})limit");
  return motif;
}

bool contient(std::string_view texte, std::string_view morceau) {
  return texte.find(morceau) != std::string_view::npos;
}

}  // namespace

std::string message_clair(std::string_view brut) {
  const std::string_view texte = socle::rogner(brut);
  const std::string bas = socle::minuscules(texte);
  // Tried first, so that here "rate limit" gives ABONNEMENT; a bare " 429" still falls through to
  // LIMITE.
  if (moteur_actif() == Moteur::claude_code) {
    if (limite().trouve(bas) || contient(bas, "quota")) return ABONNEMENT;
    if (contient(bas, "login") || contient(bas, "auth") || contient(bas, "credential"))
      return DECONNECTE;
  }
  if (statut_limite().trouve(texte) || contient(bas, "rate limit") || contient(bas, "quota"))
    return LIMITE;
  if (statut_refus().trouve(texte) || (contient(bas, "clé") && contient(bas, "refus")))
    return CLE_REFUSEE;
  return MUETTE;
}

}  // namespace moteurs
