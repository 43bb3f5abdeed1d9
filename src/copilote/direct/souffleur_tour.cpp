// One answer of the engine, read as it streams: shown live, held whole or dropped.
#include <utility>

#include "copilote/direct/jugement.hpp"
#include "copilote/direct/souffleur.hpp"
#include "copilote/orchestre/etat_ecoute.hpp"
#include "socle/horloge.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::string_view RECHERCHE = "🔎 Recherche sur internet…";

struct Lecture {
  std::string tampon;    ///< received and not yet shown
  bool montre = false;   ///< its `question` pair is out
  bool ignore = false;   ///< it said there is nothing to answer
  bool entiere = false;  ///< held to its end, then judged
};

}  // namespace

std::shared_ptr<moteurs::Flux> Souffleur::ouvrir_flux(moteurs::Session& session,
                                                      const std::string& message) {
  std::shared_ptr<moteurs::Flux> flux = session.envoyer(message);
  const std::lock_guard garde(verrou_);
  // Asked to stop, or to give way, before the answer could be seen by `arreter` or
  // `demander`: it ends at its first read.
  if (arrete_ || (echauffement_ && cede_)) flux->interrompre();
  flux_ = flux;
  return flux;
}

void Souffleur::oublier_flux() {
  const std::lock_guard garde(verrou_);
  flux_.reset();
}

bool Souffleur::tour(const std::string& message, bool afficher, const std::string& titre,
                     bool incertain, const std::optional<std::string>& secours) {
  Lecture l;
  l.entiere = incertain;
  bool coupee = false;  // the stream failed: what was received is shown as cut
  try {
    const std::shared_ptr<moteurs::Session> ouverte = session();
    if (!ouverte) throw moteurs::ErreurMoteur("Aucune session ouverte.");
    const std::shared_ptr<moteurs::Flux> flux = ouvrir_flux(*ouverte, message);
    const moteurs::EnCours en_cours(*flux);
    while (const auto morceau = flux->suivant()) {
      if (morceau->genre == moteurs::Morceau::Genre::outil) {
        if (afficher) mettre(Evenement::statut, RECHERCHE);
        continue;
      }
      if (!afficher || l.ignore) continue;
      l.tampon += morceau->texte;
      if (l.entiere) continue;
      if (!l.montre) {
        const Debut debut = juger_debut(l.tampon);
        if (debut == Debut::incomplet) continue;
        if (debut == Debut::rien) {
          l.ignore = true;
          continue;
        }
        if (debut == Debut::entiere) {
          l.entiere = true;
          continue;
        }
        l.montre = true;
        mettre(Evenement::question, titre, envoi_);
        mettre(Evenement::latence, socle::Horloge::secondes() - depart_);
      }
      mettre(Evenement::texte, std::exchange(l.tampon, {}));
    }
    oublier_flux();
  } catch (...) {
    oublier_flux();
    // An answer cut by `arreter`, or a warm-up cut for a request, is no failure, and nothing
    // more of it is shown.
    if (arrete()) return l.montre;
    const bool cede = !afficher && echauffement_cede();
    if (!cede) {
      const std::exception_ptr erreur = std::current_exception();
      coupee = true;
      signaler("reponse_ia", erreur);
      panne(erreur, l.montre ? std::nullopt : secours);
    }
    if (const auto ouverte = session(); ouverte && !ouverte->vivante()) {
      const std::lock_guard garde(verrou_);
      if (session_ == ouverte) session_.reset();
    }
    if (cede) return false;
  }
  if (afficher && !l.ignore && !l.montre && !socle::rogner(l.tampon).empty()) {
    const Mode m = mode();
    double derniere = derniere_a_demander_;
    const Jugement j = juger(l.tampon, titre, m.pause_demandes.value_or(PAUSE_DEMANDES), derniere,
                             socle::Horloge::secondes());
    derniere_a_demander_ = derniere;
    if (j.texte) {
      mettre(Evenement::question, j.titre, envoi_);
      mettre(Evenement::latence, socle::Horloge::secondes() - depart_);
      mettre(Evenement::texte, *j.texte);
      l.montre = true;
    }
  }
  if (l.montre)
    mettre(Evenement::fin, coupee ? socle::Json{{"interrompue", true}} : socle::Json(nullptr));
  return l.montre;
}

}  // namespace copilote
