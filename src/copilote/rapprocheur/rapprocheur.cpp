#include "copilote/rapprocheur/rapprocheur.hpp"

#include <atomic>
#include <list>
#include <mutex>
#include <stop_token>

#include "copilote/chemins.hpp"
#include "socle/fil.hpp"
#include "socle/texte.hpp"

namespace copilote {

struct Rapprocheur::Etat {
  std::atomic<std::shared_ptr<const Index>> index;
  std::stop_source arret;
  std::atomic<bool> fini = false;
  Statut sur_statut;  ///< used by the indexing thread only

  // No lock is held across the callback, which may wait for the interpreter while the
  // caller of `taire` holds it.
  void dire(const std::string& texte) {
    if (!arret.stop_requested() && sur_statut) sur_statut(texte);
  }
  void taire() { arret.request_stop(); }
};

namespace {

struct Indexation {
  std::shared_ptr<Rapprocheur::Etat> etat;
  socle::Fil fil;
};

// The indexing threads, owned here so that the exit hook can stop and join them whoever
// dropped their matcher. Never destroyed: the hook empties it.
std::mutex verrou_fils;
std::list<Indexation>& indexations() {
  static auto* liste = new std::list<Indexation>();
  return *liste;
}

/// Joins the threads that have ended (at once, since they have).
void ramasser() {
  std::list<Indexation> finies;
  {
    std::lock_guard garde(verrou_fils);
    auto& liste = indexations();
    for (auto it = liste.begin(); it != liste.end();) {
      auto suivant = std::next(it);
      if (it->etat->fini) finies.splice(finies.end(), liste, it);
      it = suivant;
    }
  }
}

}  // namespace

Rapprocheur::Rapprocheur(std::filesystem::path dossier, Statut sur_statut, std::string mode)
    : mode_(std::move(mode)), etat_(std::make_shared<Etat>()) {
  etat_->sur_statut = std::move(sur_statut);
  ramasser();
  std::lock_guard garde(verrou_fils);
  auto& place = indexations().emplace_back(Indexation{etat_, {}});
  place.fil = socle::Fil("indexation des fiches", [etat = etat_, dossier = std::move(dossier),
                                                   mode = mode_](std::stop_token jeton) {
    std::stop_callback relais(jeton, [&] { etat->arret.request_stop(); });
    Construction construction{dossier, mode, [&](const std::string& t) { etat->dire(t); },
                              etat->arret.get_token(), chemins().cache};
    std::shared_ptr<const Index> index = construire_index(construction);
    if (index && !etat->arret.stop_requested()) {
      etat->index.store(index, std::memory_order_release);
      etat->dire(statut_pret(*index));
    }
    // The callback may hold an interpreter object: let it go here, while the GIL can
    // still be taken.
    etat->sur_statut = nullptr;
    etat->fini = true;
  });
}

Rapprocheur::~Rapprocheur() {
  etat_->taire();
}

void Rapprocheur::arreter() {
  etat_->taire();
}

std::shared_ptr<const Index> Rapprocheur::index() const {
  return etat_->index.load(std::memory_order_acquire);
}

std::optional<std::vector<float>> Rapprocheur::vecteur(const std::string& texte) const {
  auto i = index();
  if (!i) return std::nullopt;
  return i->modele->vecteur(texte);
}

std::optional<Entree> Rapprocheur::chercher(const std::string& texte) const {
  auto i = index();
  if (!i || i->entrees.empty()) return std::nullopt;
  const std::vector<float> v = i->modele->vecteur(texte);
  return meilleure(i->entrees, i->intentions_entrees, i->vecteurs, i->proprietaires, v, texte);
}

std::optional<PassageNote> Rapprocheur::passage(const std::string& texte) const {
  auto i = index();
  if (!i || i->passages.empty()) return std::nullopt;
  return copilote::passage(*i, i->modele->vecteur(texte), texte);
}

std::vector<Passage> Rapprocheur::extraits(const std::string& texte, std::size_t nombre) const {
  auto i = index();
  if (!i || i->passages.empty()) return {};
  return copilote::extraits(*i, i->modele->vecteur(texte), texte, nombre);
}

std::optional<Carte> Rapprocheur::repondre(const std::string& demande, bool est_demande) const {
  auto i = index();
  if (!i) return std::nullopt;
  return copilote::repondre(*i, i->modele->vecteur(demande), demande, est_demande);
}

std::optional<std::size_t> Rapprocheur::question_de_grille(const std::string& texte) const {
  auto i = index();
  if (!i || i->grille.empty() || socle::nombre_de_mots(texte) < 3) return std::nullopt;
  return copilote::question_de_grille(*i, i->modele->vecteur(texte), texte);
}

void arreter_rapprocheurs() {
  std::list<Indexation> toutes;
  {
    std::lock_guard garde(verrou_fils);
    toutes.swap(indexations());
  }
  for (auto& indexation : toutes) indexation.etat->taire();
  for (auto& indexation : toutes) indexation.fil.arreter();
}

}  // namespace copilote
