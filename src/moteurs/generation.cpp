#include "moteurs/generation.hpp"

namespace moteurs {
namespace {

constexpr const char* SANS_INTERNET =
    "Tu n'as pas accès à internet : appuie-toi sur les documents et sur ce que tu sais, et "
    "marque « (à vérifier) » tout fait que tu ne peux pas confirmer.";

std::unique_ptr<Flux> demander(const Demande& demande) {
  switch (moteur_actif()) {
    case Moteur::aucun:
      throw ErreurMoteur(AUCUNE_IA);
    case Moteur::api: {
      const auto cle = cle_api();
      if (!cle || cle->empty()) throw ErreurMoteur(SANS_CLE_API);
      return demander_a_l_api(demande);
    }
    case Moteur::compatible: {
      // A compatible service cannot search: it is told to say what it cannot check instead.
      Demande sans_recherche = demande;
      if (demande.web) sans_recherche.consigne += std::string("\n\n") + SANS_INTERNET;
      sans_recherche.web = false;
      return demander_au_compatible(sans_recherche);
    }
    case Moteur::claude_code:
      break;
  }
  return demander_a_claude_code(demande);
}

}  // namespace

std::string generer(const Demande& demande, const Rappels& rappels, std::stop_token arret) {
  const std::unique_ptr<Flux> flux = demander(demande);
  const EnCours en_cours(*flux);
  const std::stop_callback couper(arret, [&flux] { flux->interrompre(); });
  std::string reponse;
  // A failure here, a callback's included, leaves the rest unread: the stream goes with it,
  // which ends the request (its child stopped, its response closed).
  while (const auto morceau = flux->suivant()) {
    if (morceau->genre == Morceau::Genre::outil) {
      if (rappels.sur_outil) rappels.sur_outil();
      continue;
    }
    reponse += morceau->texte;
    if (rappels.sur_texte) rappels.sur_texte(morceau->texte);
  }
  return reponse;
}

std::unique_ptr<Session> nouvelle_session(Moteur moteur, const ParametresSession& parametres) {
  switch (moteur) {
    case Moteur::aucun:
      throw ErreurMoteur(AUCUNE_IA);
    case Moteur::api:
      return ouvrir_session_api(parametres);
    case Moteur::compatible:
      return ouvrir_session_compatible(parametres);
    case Moteur::claude_code:
      break;
  }
  return ouvrir_session_claude_code(parametres);
}

}  // namespace moteurs
