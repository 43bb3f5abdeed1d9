// A recipe: one AI task on what was said in an exchange, answered in its journal and the page.

#include "beta/usage.hpp"
#include "copilote/direct/lignes.hpp"
#include "copilote/journal/ecriture.hpp"
#include "copilote/journal/grammaire.hpp"
#include "copilote/journal/lecture.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/textes.hpp"
#include "hote/trace.hpp"
#include "moteurs/erreurs.hpp"
#include "moteurs/generation.hpp"
#include "socle/fichiers.hpp"
#include "socle/horloge.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::string_view SANS_REPONSE = "L'IA n'a pas répondu : ";

std::string consigne_de(std::string_view consigne) {
  static const socle::Motif emplacement(R"(\{consigne\})");
  return emplacement.remplacer(textes::CONSIGNE_RECETTE, consigne);
}

}  // namespace

void Divuzeda::recette(const std::string& titre, const std::string& consigne,
                       std::stop_token arret) {
  const NumeroEchange numero = AuNomDe::echange().value_or(echange_.numero());
  const AuNomDe pour(numero);
  const auto destination = echange_.journal_pour(numero);
  // A closed exchange whose journal is gone has nothing left to read.
  if (!destination) throw socle::ErreurFichierAbsent("Le journal de cet échange a été supprimé.");
  const std::filesystem::path& journal = destination->journal;
  const std::string dit = separer_journal(socle::lire_texte(journal)).first;

  moteurs::Demande demande;
  demande.consigne = consigne_de(consigne);
  demande.entree = "Transcription de l'échange :\n\n" + dit;
  demande.modele = "haiku";
  demande.effort = "low";
  demande.fonction = "recette";
  std::string texte;
  try {
    texte = socle::rogner(moteurs::generer(demande, {}, arret));
  } catch (const std::exception& e) {
    if (arret.stop_requested()) return;
    const auto origine = hote::trace::origine(std::current_exception());
    beta::noter_erreur("recette", origine.type, origine.fonction);
    texte = std::string(SANS_REPONSE) + moteurs::message_clair(e.what());
  }

  // The answer belongs to the journal it was made from; one deleted meanwhile stays deleted.
  prolonger_journal(journal, ligne_recette(heure_locale(), titre, texte));
  beta::noter("recette", {{"mode", connaissance_.actuel()->cle}, {"recette", titre}});
  evenements_.mettre(Evenement::recette, {{"titre", titre}, {"texte", texte}});
}

void Divuzeda::lancer_recette(NumeroEchange echange, std::string titre, std::string consigne) {
  lancer("recette", [this, echange, titre = std::move(titre),
                     consigne = std::move(consigne)](std::stop_token arret) {
    const AuNomDe pour(echange);
    recette(titre, consigne, arret);
  });
}

}  // namespace copilote
