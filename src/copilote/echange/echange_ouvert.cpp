/*
 * Keeps the open exchange's number, journal path and counters together under one mutex, and
 * remembers the journal of each closed exchange by number. Work started for an exchange runs
 * within an AuNomDe scope, which holds that number for the current thread. Passed to journal_pour
 * or compter, the number lets late work reach its own journal and keeps it out of the next
 * exchange's counters.
 */
#include "copilote/echange/echange_ouvert.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

#include "copilote/journal/noms.hpp"

namespace copilote {
namespace {

// Each thread has its own value, none at first: a scope opened in one thread is not seen by
// another.
thread_local std::optional<NumeroEchange> echange_du_fil;

// Numbers start at 1 and are shared by the whole process; the atomic increment keeps two threads
// from drawing the same one.
NumeroEchange nouveau_numero() {
  static std::atomic<NumeroEchange> dernier{0};
  return ++dernier;
}

}  // namespace

// Saves the number in force so that nested scopes restore it in reverse order. A scope must end on
// the thread that opened it.
AuNomDe::AuNomDe(std::optional<NumeroEchange> echange)
    : precedent_(std::exchange(echange_du_fil, echange)) {}

AuNomDe::~AuNomDe() {
  echange_du_fil = precedent_;
}

std::optional<NumeroEchange> AuNomDe::echange() {
  return echange_du_fil;
}

EchangeOuvert::EchangeOuvert() : numero_(nouveau_numero()) {}

void EchangeOuvert::commencer(socle::Date debut) {
  std::lock_guard garde(verrou_);
  journal_ = nommer(debut);
}

std::filesystem::path EchangeOuvert::journal() const {
  std::lock_guard garde(verrou_);
  return journal_;
}

NumeroEchange EchangeOuvert::numero() const {
  std::lock_guard garde(verrou_);
  return numero_;
}

std::optional<EchangeOuvert::Destination> EchangeOuvert::journal_pour(
    std::optional<NumeroEchange> de) const {
  std::filesystem::path ferme;
  {
    std::lock_guard garde(verrou_);
    // Work without a number belongs to the open exchange.
    if (!de || *de == numero_) return Destination{journal_, false};
    const auto trouve = fermes_.find(*de);
    if (trouve == fermes_.end()) return std::nullopt;
    ferme = trouve->second;
  }
  // The disk is consulted after the lock is released, on a copy of the path. A file error reads as
  // no file, and the caller gets no destination.
  std::error_code erreur;
  if (!std::filesystem::is_regular_file(ferme, erreur)) return std::nullopt;
  return Destination{ferme, true};
}

Compteurs EchangeOuvert::compteurs() const {
  std::lock_guard garde(verrou_);
  return compteurs_;
}

// Only the first call of an exchange sets the start; true tells the caller that it was this one.
bool EchangeOuvert::noter_debut(double maintenant) {
  std::lock_guard garde(verrou_);
  if (compteurs_.debut) return false;
  compteurs_.debut = maintenant;
  return true;
}

void EchangeOuvert::compter(Compte compte, std::optional<NumeroEchange> de) {
  std::lock_guard garde(verrou_);
  // A late count is dropped, since fermer has already handed over the counters of its exchange.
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

EchangeOuvert::Fermeture EchangeOuvert::fermer(socle::Date debut) {
  std::lock_guard garde(verrou_);
  // The old journal must be recorded before nommer runs, because nommer avoids the paths in
  // fermes_; the new exchange could otherwise receive the name of a journal not yet created.
  fermes_[numero_] = journal_;
  journal_ = nommer(debut);
  numero_ = nouveau_numero();
  // Hands over the final counters and leaves fresh ones, with no start time, for the new exchange.
  return {std::exchange(compteurs_, {}), numero_};
}

// Reads fermes_ without locking: commencer and fermer already hold verrou_ when they call it.
std::filesystem::path EchangeOuvert::nommer(socle::Date debut) const {
  // A closed exchange's journal is taken even while it does not exist: once another exchange
  // had created it, the late lines of the closed one would go there.
  return nouveau_journal(debut, [this](const std::filesystem::path& journal) {
    const auto le_sien = [&](const auto& ferme) { return ferme.second == journal; };
    std::error_code erreur;
    return std::ranges::any_of(fermes_, le_sien) || std::filesystem::exists(journal, erreur);
  });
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
