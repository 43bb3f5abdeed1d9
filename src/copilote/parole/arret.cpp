/*
 * Keeps one mutex-guarded list of stop callbacks keyed by owner address; an owner withdraws by
 * that address, or its callback runs with the others.
 */
#include "copilote/parole/arret.hpp"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace copilote::parole {
namespace {

std::mutex verrou;
std::vector<std::pair<const void*, std::function<void()>>>& inscrits() {
  // Never freed, so owners destroyed during static destruction can still withdraw.
  static auto* liste = new std::vector<std::pair<const void*, std::function<void()>>>();
  return *liste;
}

}  // namespace

void inscrire_arret(const void* proprietaire, std::function<void()> arret) {
  std::lock_guard garde(verrou);
  inscrits().emplace_back(proprietaire, std::move(arret));
}

void retirer_arret(const void* proprietaire) {
  std::lock_guard garde(verrou);
  std::erase_if(inscrits(), [&](const auto& inscrit) { return inscrit.first == proprietaire; });
}

void arreter_tout() {
  std::vector<std::pair<const void*, std::function<void()>>> partants;
  {
    // Only the copy is made under the lock: a callback that registers or withdraws an owner would
    // otherwise deadlock.
    std::lock_guard garde(verrou);
    partants = inscrits();
  }
  for (auto& [proprietaire, arret] : partants) arret();
}

}  // namespace copilote::parole
