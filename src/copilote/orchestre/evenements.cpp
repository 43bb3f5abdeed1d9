#include "copilote/orchestre/evenements.hpp"

namespace copilote {

void FileEvenements::mettre(Paire paire) {
  if (!paire.echange) paire.echange = AuNomDe::echange();
  {
    std::lock_guard garde(verrou_);
    paires_.push_back(std::move(paire));
  }
  reveil_.notify_one();
}

void FileEvenements::mettre(std::string genre, socle::Json valeur) {
  mettre(Paire{std::move(genre), std::move(valeur)});
}

std::optional<Paire> FileEvenements::prendre(std::stop_token arret) {
  std::unique_lock verrou(verrou_);
  // The wait returns at once while pairs are waiting, stop or not; a stopped loop takes none.
  if (!reveil_.wait(verrou, arret, [this] { return !paires_.empty(); }) || arret.stop_requested())
    return std::nullopt;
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

std::size_t FileEvenements::taille() const {
  std::lock_guard garde(verrou_);
  return paires_.size();
}

}  // namespace copilote
