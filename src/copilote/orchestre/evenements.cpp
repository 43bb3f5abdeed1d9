/*
 * Gives each event genre its page name and its route, and carries events from the threads that
 * produce them to the loop that takes them. One constant table, indexed by the genre's enumeration
 * value, serves both lookups, and a compile-time check ties its order to the enumeration. A put
 * settles the pair's exchange, appends it under the lock and wakes a waiter; a take removes the
 * oldest pair, either waiting for one or returning at once.
 */
#include "copilote/orchestre/evenements.hpp"

#include <array>

namespace copilote {
namespace {

struct Ligne {
  Evenement genre;
  std::string_view nom;
  Chemin chemin;
};

// In the enumeration's order, which `ligne` relies on.
constexpr std::array<Ligne, 27> EVENEMENTS{{
    {Evenement::client, "client", Chemin::file},
    {Evenement::moi, "moi", Chemin::file},
    {Evenement::partiel, "partiel", Chemin::file},
    {Evenement::anticipation, "anticipation", Chemin::boucle},
    {Evenement::statut, "statut", Chemin::file},
    {Evenement::question, "question", Chemin::file},
    {Evenement::latence, "latence", Chemin::file},
    {Evenement::texte, "texte", Chemin::file},
    {Evenement::fin, "fin", Chemin::file},
    {Evenement::erreur, "erreur", Chemin::file},
    {Evenement::secours, "secours", Chemin::boucle},
    {Evenement::fiche, "fiche", Chemin::file},
    {Evenement::passage, "passage", Chemin::file},
    {Evenement::direct, "direct", Chemin::direct},
    {Evenement::fin_tour, "fin_tour", Chemin::boucle},
    {Evenement::son, "son", Chemin::file},
    {Evenement::veille_auto, "veille_auto", Chemin::file},
    {Evenement::silence_lui, "silence_lui", Chemin::file},
    {Evenement::capture_perdue, "capture_perdue", Chemin::file},
    {Evenement::transcription, "transcription", Chemin::file},
    {Evenement::ecoute, "ecoute", Chemin::file},
    {Evenement::recette, "recette", Chemin::file},
    {Evenement::note, "note", Chemin::file},
    {Evenement::rappel, "rappel", Chemin::file},
    {Evenement::a_valider, "a_valider", Chemin::file},
    {Evenement::debrief_fin, "debrief_fin", Chemin::file},
    {Evenement::debrief_erreur, "debrief_erreur", Chemin::file},
}};

// Checks each line against its index, then that the table reaches the enumeration's last genre. A
// genre added after `debrief_erreur` must replace it in the final comparison.
constexpr bool dans_l_ordre() {
  for (std::size_t i = 0; i < EVENEMENTS.size(); ++i)
    if (static_cast<std::size_t>(EVENEMENTS[i].genre) != i) return false;
  return EVENEMENTS.back().genre == Evenement::debrief_erreur;
}
static_assert(dans_l_ordre(), "every genre has its line, in the enumeration's order");

// Direct indexing without a search: `erreur` has value 9 and so reads the tenth line.
constexpr const Ligne& ligne(Evenement genre) {
  return EVENEMENTS[static_cast<std::size_t>(genre)];
}

}  // namespace

std::string_view nom_de(Evenement genre) {
  return ligne(genre).nom;
}

Chemin chemin(Evenement genre) {
  return ligne(genre).chemin;
}

// The match is exact, case included; an unknown name gives no genre.
std::optional<Evenement> evenement_de(std::string_view nom) {
  for (const Ligne& l : EVENEMENTS)
    if (l.nom == nom) return l.genre;
  return std::nullopt;
}

void FileEvenements::mettre(Paire paire) {
  // Settled at the put, while the caller's scope is still in force; the loop takes the pair later,
  // outside it. An exchange already set by the producer is kept.
  if (!paire.echange) paire.echange = AuNomDe::echange();
  {
    std::lock_guard garde(verrou_);
    paires_.push_back(std::move(paire));
  }
  // Notified once the lock is released, so the woken thread does not run straight into a held
  // mutex.
  reveil_.notify_one();
}

void FileEvenements::mettre(Evenement genre, socle::Json valeur) {
  mettre(Paire{genre, std::move(valeur)});
}

std::optional<Paire> FileEvenements::prendre(std::stop_token arret) {
  std::unique_lock verrou(verrou_);
  // The wait returns at once while pairs are waiting, stop or not; a stopped loop takes none.
  if (!reveil_.wait(verrou, arret, [this] { return !paires_.empty(); }) || arret.stop_requested())
    return std::nullopt;
  // Moved out before `pop_front`, which destroys the element.
  Paire paire = std::move(paires_.front());
  paires_.pop_front();
  return paire;
}

std::optional<Paire> FileEvenements::prendre_sans_attendre() {
  std::lock_guard garde(verrou_);
  if (paires_.empty()) return std::nullopt;
  Paire paire = std::move(paires_.front());
  paires_.pop_front();
  return paire;
}

// Only a snapshot: other threads may put or take as soon as the lock is released.
std::size_t FileEvenements::taille() const {
  std::lock_guard garde(verrou_);
  return paires_.size();
}

}  // namespace copilote
