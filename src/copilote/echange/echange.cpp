// The journal of the open exchange, its closing, and the engines' usage records.
#include "beta/usage.hpp"
#include "copilote/direct/lignes.hpp"
#include "copilote/journal/ecriture.hpp"
#include "copilote/journal/grammaire.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "moteurs/config.hpp"
#include "socle/arrondi.hpp"
#include "socle/horloge.hpp"

namespace copilote {

void Divuzeda::noter(const std::string& texte) {
  // A request's line goes to the exchange that made it, and never opens a newer one's file.
  const auto destination = echange_.journal_pour(AuNomDe::echange());
  if (!destination) return;
  // A closed exchange's journal deleted meanwhile stays deleted.
  if (destination->ferme) {
    prolonger_journal(destination->journal, texte);
    return;
  }
  const auto courant = connaissance_.actuel();
  const Mode* m = courant->mode;
  const std::string titre(m ? m->titre : "");
  std::string libelle;
  if (echange_.simulation())
    libelle = libelle_simulation(titre);
  else if (libelle = reglages_.texte("interlocuteur_nom"); libelle.empty())
    libelle = titre;
  ajouter_au_journal(destination->journal, texte, libelle, courant->cle,
                     socle::date_locale(socle::Horloge::date()));
}

void Divuzeda::nouvel_echange() {
  const std::string mode = connaissance_.actuel()->cle;
  const EchangeOuvert::Fermeture fermeture = echange_.fermer(socle::Horloge::date());
  const std::optional<socle::Json> total = consommation_.changer_d_echange(fermeture.suivant);

  const Compteurs& c = fermeture.compteurs;
  if (c.debut) {
    const double duree_min = socle::arrondi((socle::Horloge::secondes() - *c.debut) / 60, 1);
    beta::noter("echange_termine", {{"mode", mode},
                                    {"duree_min", duree_min},
                                    {"fiches", c.fiches},
                                    {"reponses_ia", c.ia},
                                    {"a_demander", c.demandes},
                                    {"documents", c.documents},
                                    {"ia", moteurs::moteur_configure()}});
    if (total && !total->empty()) {
      socle::Json proprietes = {
          {"fonction", Consommation::DIRECT}, {"mode", mode}, {"duree_min", duree_min}};
      for (const auto& [cle, valeur] : total->items()) proprietes[cle] = valeur;
      beta::noter("ia_consommation", proprietes);
    }
  }

  // The answer being received is left to end: it belongs to the exchange just closed, whose
  // journal receives it.
  portillon_.vider();
  tableau_.vider();
  if (etat_.ecoute_active)
    souffleur().nouvelle_session();
  else
    etat_.session_a_renouveler = true;
}

void Divuzeda::usage(const socle::Json& conso) {
  consommation_.compter(conso, connaissance_.actuel()->cle, AuNomDe::echange());
}

}  // namespace copilote
