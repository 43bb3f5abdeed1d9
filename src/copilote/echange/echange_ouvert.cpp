#include "copilote/echange/echange_ouvert.hpp"

#include <atomic>
#include <system_error>
#include <utility>

namespace copilote {
namespace {

thread_local std::optional<NumeroEchange> echange_du_fil;

NumeroEchange nouveau_numero() {
  static std::atomic<NumeroEchange> dernier{0};
  return ++dernier;
}

}  // namespace

AuNomDe::AuNomDe(std::optional<NumeroEchange> echange)
    : precedent_(std::exchange(echange_du_fil, echange)) {}

AuNomDe::~AuNomDe() {
  echange_du_fil = precedent_;
}

std::optional<NumeroEchange> AuNomDe::echange() {
  return echange_du_fil;
}

EchangeOuvert::EchangeOuvert() : numero_(nouveau_numero()) {}

void EchangeOuvert::commencer(std::filesystem::path journal) {
  std::lock_guard garde(verrou_);
  journal_ = std::move(journal);
}

std::filesystem::path EchangeOuvert::journal() const {
  std::lock_guard garde(verrou_);
  return journal_;
}

NumeroEchange EchangeOuvert::numero() const {
  std::lock_guard garde(verrou_);
  return numero_;
}

std::optional<std::filesystem::path> EchangeOuvert::journal_pour(
    std::optional<NumeroEchange> de) const {
  std::filesystem::path ferme;
  {
    std::lock_guard garde(verrou_);
    if (!de || *de == numero_) return journal_;
    const auto trouve = fermes_.find(*de);
    if (trouve == fermes_.end()) return std::nullopt;
    ferme = trouve->second;
  }
  std::error_code erreur;
  if (!std::filesystem::is_regular_file(ferme, erreur)) return std::nullopt;
  return ferme;
}

Compteurs EchangeOuvert::compteurs() const {
  std::lock_guard garde(verrou_);
  return compteurs_;
}

bool EchangeOuvert::noter_debut(double maintenant) {
  std::lock_guard garde(verrou_);
  if (compteurs_.debut) return false;
  compteurs_.debut = maintenant;
  return true;
}

void EchangeOuvert::compter(Compte compte, std::optional<NumeroEchange> de) {
  std::lock_guard garde(verrou_);
  if (de && *de != numero_) return;
  switch (compte) {
    case Compte::fiches:
      ++compteurs_.fiches;
      break;
    case Compte::ia:
      ++compteurs_.ia;
      break;
    case Compte::demandes:
      ++compteurs_.demandes;
      break;
    case Compte::documents:
      ++compteurs_.documents;
      break;
  }
}

EchangeOuvert::Fermeture EchangeOuvert::fermer(std::filesystem::path journal) {
  std::lock_guard garde(verrou_);
  fermes_[numero_] = std::exchange(journal_, std::move(journal));
  numero_ = nouveau_numero();
  return {std::exchange(compteurs_, {}), numero_};
}

std::optional<socle::Json> EchangeOuvert::simulation() const {
  std::lock_guard garde(verrou_);
  return simulation_;
}

void EchangeOuvert::simulation(std::optional<socle::Json> simulation) {
  std::lock_guard garde(verrou_);
  simulation_ = std::move(simulation);
}

}  // namespace copilote
