/*
 * Keeps the state that decides what may go to the AI, under a single mutex taken by each public
 * method. Sentences pile up until a prendre_ call takes the whole list. Questions are stored in
 * normal form with their date, so that deja_posee can compare them inside a sliding window. A wait
 * is identified by its token: whoever holds one compares it with tour() to learn whether it still
 * counts.
 */
#include "copilote/direct/portillon.hpp"

#include "copilote/direct/lignes.hpp"
#include "copilote/langue/formes.hpp"
#include "socle/ressemblance.hpp"

namespace copilote {
namespace {

constexpr double RESSEMBLANCE_REPETITION = 0.7;

// Containment is tested first, so a short question inside a longer one is close even when their
// overall likeness is below 0.7.
bool proches(std::string_view n, std::string_view q) {
  return q.find(n) != std::string_view::npos || n.find(q) != std::string_view::npos ||
         socle::ressemblance(n, q) > RESSEMBLANCE_REPETITION;
}

}  // namespace

void Portillon::ajouter_non_traite(std::string phrase) {
  std::lock_guard garde(verrou_);
  non_traites_.push_back(std::move(phrase));
}

std::vector<std::string> Portillon::prendre_non_traites() {
  std::lock_guard garde(verrou_);
  // Taking and emptying under one lock means that a sentence added meanwhile lands in the new list
  // and is neither lost nor taken twice.
  return std::exchange(non_traites_, {});
}

std::vector<std::string> Portillon::non_traites() const {
  std::lock_guard garde(verrou_);
  return non_traites_;
}

void Portillon::ajouter_ma_reponse(std::string phrase) {
  std::lock_guard garde(verrou_);
  mes_reponses_.push_back(std::move(phrase));
}

std::vector<std::string> Portillon::prendre_mes_reponses() {
  std::lock_guard garde(verrou_);
  return std::exchange(mes_reponses_, {});
}

std::vector<std::string> Portillon::mes_reponses() const {
  std::lock_guard garde(verrou_);
  return mes_reponses_;
}

void Portillon::noter_posee(std::string_view question, socle::Date maintenant) {
  // Normalised before locking, to keep the lock short.
  std::string forme = normaliser(question);
  std::lock_guard garde(verrou_);
  posees_.emplace_back(maintenant, std::move(forme));
}

bool Portillon::deja_posee(std::string_view question, socle::Date maintenant) {
  const std::string n = normaliser(question);
  const socle::Duree fenetre = duree(FENETRE_REPETITION);
  std::lock_guard garde(verrou_);
  // An entry exactly 180 s old goes; one of 179 s still blocks a repeat.
  std::erase_if(posees_, [&](const auto& posee) { return maintenant - posee.first >= fenetre; });
  for (const auto& [quand, q] : posees_)
    if (proches(n, q)) return true;
  return false;
}

std::vector<std::pair<socle::Date, std::string>> Portillon::posees() const {
  std::lock_guard garde(verrou_);
  return {posees_.begin(), posees_.end()};
}

void Portillon::envoyer_en_direct(std::string question, std::int64_t bloc, socle::Date maintenant) {
  std::string forme = normaliser(question);
  std::lock_guard garde(verrou_);
  // The mark, the end of the wait and the live question change under one lock, so no reader sees
  // one without the others.
  posees_.emplace_back(maintenant, std::move(forme));
  tour_.reset();
  envoi_en_direct_.emplace(bloc, std::move(question));
}

std::optional<std::pair<std::int64_t, std::string>> Portillon::envoi_en_direct() const {
  std::lock_guard garde(verrou_);
  return envoi_en_direct_;
}

void Portillon::oublier_direct() {
  std::lock_guard garde(verrou_);
  envoi_en_direct_.reset();
}

Jeton Portillon::nouveau_tour() {
  std::lock_guard garde(verrou_);
  // Incremented first, so the first token is 1.
  tour_ = ++dernier_jeton_;
  return *tour_;
}

std::optional<Jeton> Portillon::tour() const {
  std::lock_guard garde(verrou_);
  return tour_;
}

void Portillon::annuler_tour() {
  std::lock_guard garde(verrou_);
  tour_.reset();
}

bool Portillon::prendre_incertaine(socle::Date maintenant) {
  const socle::Duree pause = duree(PAUSE_INCERTAINE);
  std::lock_guard garde(verrou_);
  // The initial date is the epoch, so the first request passes. After one at 100 s, a request at
  // 129 s is refused without moving the date, and one at 130 s passes.
  if (maintenant - derniere_incertaine_ < pause) return false;
  derniere_incertaine_ = maintenant;
  return true;
}

socle::Date Portillon::derniere_incertaine() const {
  std::lock_guard garde(verrou_);
  return derniere_incertaine_;
}

std::set<std::size_t> Portillon::poser_grille(std::size_t position,
                                              std::vector<std::string> questions) {
  std::lock_guard garde(verrou_);
  // Positions mean something only within one grid, so a change in its texts or their order drops
  // the earlier marks. Marking 2 and then 0 of the same grid returns {0, 2}.
  if (questions != grille_) {
    grille_posees_.clear();
    grille_ = std::move(questions);
  }
  grille_posees_.insert(position);
  return grille_posees_;
}

std::set<std::size_t> Portillon::grille_posees() const {
  std::lock_guard garde(verrou_);
  return grille_posees_;
}

// dernier_jeton_ is kept on purpose: restarting it could let a token from the previous exchange
// match a new wait. grille_ may stay too, as its marks are gone.
void Portillon::vider() {
  std::lock_guard garde(verrou_);
  non_traites_.clear();
  mes_reponses_.clear();
  posees_.clear();
  envoi_en_direct_.reset();
  tour_.reset();
  derniere_incertaine_ = {};
  grille_posees_.clear();
}

}  // namespace copilote
