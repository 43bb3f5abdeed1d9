// The registry of the requests in progress, so that they can all be ended from another thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "hote/python.hpp"
#include "moteurs/flux.hpp"
#include "socle/horloge.hpp"

namespace moteurs {
namespace {

struct Inscription {
  int nombre = 0;  ///< a stream may be registered by more than one holder
  int occupe = 0;  ///< `interrompre` calls under way, during which it must stay alive
};

// A caller that an engine keeps past this at exit is left where it is.
constexpr auto ATTENTE_SORTIE = std::chrono::seconds(5);

struct Registre {
  std::mutex verrou;
  std::condition_variable libere;
  std::unordered_map<Flux*, Inscription> flux;
  bool ferme = false;
  int en_attente = 0;  ///< interpreter threads inside an engine call
  std::condition_variable_any plus_d_attente;
};

Registre& registre() {
  static Registre etat;
  return etat;
}

void interrompre_sans_echec(Flux& flux) noexcept {
  try {
    flux.interrompre();
  } catch (...) {
    // A stream that cannot be cut is already ending.
  }
}

}  // namespace

EnCours::EnCours(Flux& flux) : flux_(flux) {
  auto& etat = registre();
  bool ferme = false;
  {
    std::lock_guard garde(etat.verrou);
    ++etat.flux[&flux_].nombre;
    ferme = etat.ferme;
  }
  // Its owner holds it while this runs: no need to mark it busy.
  if (ferme) interrompre_sans_echec(flux_);
}

EnCours::~EnCours() {
  auto& etat = registre();
  const auto desinscrire = [&] {
    const auto trouve = etat.flux.find(&flux_);
    if (--trouve->second.nombre == 0) etat.flux.erase(trouve);
  };
  {
    std::lock_guard garde(etat.verrou);
    if (etat.flux.at(&flux_).occupe == 0) {
      desinscrire();
      return;
    }
  }
  // Another thread is cutting it, and cutting may need the GIL: wait without it. The lock is
  // released before the GIL is taken back.
  hote::SansGil sans_gil;
  std::unique_lock garde(etat.verrou);
  etat.libere.wait(garde, [&] { return etat.flux.at(&flux_).occupe == 0; });
  desinscrire();
}

void interrompre_tout() {
  auto& etat = registre();
  std::vector<Flux*> a_couper;
  {
    std::lock_guard garde(etat.verrou);
    for (auto& [flux, inscription] : etat.flux) {
      ++inscription.occupe;
      a_couper.push_back(flux);
    }
  }
  // Not under the lock: a stream's cut may take the GIL, whose holder may be registering.
  for (Flux* flux : a_couper) interrompre_sans_echec(*flux);
  {
    std::lock_guard garde(etat.verrou);
    for (Flux* flux : a_couper) --etat.flux.at(flux).occupe;
  }
  etat.libere.notify_all();
}

void interrompre_tout_pour_la_sortie() {
  auto& etat = registre();
  {
    std::lock_guard garde(etat.verrou);
    etat.ferme = true;
  }
  interrompre_tout();
  // A thread woken now must be back in the interpreter before it shuts down: one that comes
  // back later is stopped by it in the middle of our code, which aborts the process.
  std::unique_lock garde(etat.verrou);
  socle::Horloge::attendre(etat.plus_d_attente, garde,
                           socle::Horloge::maintenant() + ATTENTE_SORTIE, {},
                           [&] { return etat.en_attente == 0; });
}

EnAttente::EnAttente() {
  auto& etat = registre();
  std::lock_guard garde(etat.verrou);
  ++etat.en_attente;
}

EnAttente::~EnAttente() {
  auto& etat = registre();
  {
    std::lock_guard garde(etat.verrou);
    --etat.en_attente;
  }
  etat.plus_d_attente.notify_all();
}

}  // namespace moteurs
