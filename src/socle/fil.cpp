#include "socle/fil.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <mutex>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace socle {
namespace {

std::mutex verrou_rapport;
std::shared_ptr<Fil::Rapporteur> rapporteur_courant;

void rapporter(std::string_view lieu, std::exception_ptr erreur) {
  std::shared_ptr<Fil::Rapporteur> rapporteur;
  {
    std::lock_guard garde(verrou_rapport);
    rapporteur = rapporteur_courant;
  }
  if (rapporteur) {
    try {
      (*rapporteur)(lieu, erreur);
      return;
    } catch (...) {
      // The report itself failed: fall back to standard error below.
    }
  }
  try {
    std::rethrow_exception(erreur);
  } catch (const std::exception& e) {
    std::fputs(fmt::format("Erreur dans {} : {}\n", lieu, e.what()).c_str(), stderr);
  } catch (...) {
    std::fputs(fmt::format("Erreur inconnue dans {}\n", lieu).c_str(), stderr);
  }
}

}  // namespace

Fil::Fil(std::string nom, Corps corps)
    : fini_(std::make_shared<std::atomic<bool>>(false)),
      fil_([nom = std::move(nom), corps = std::move(corps), fini = fini_](std::stop_token arret) {
        try {
          corps(arret);
#if __has_include(<cxxabi.h>)
        } catch (abi::__forced_unwind&) {
          // The thread is being ended (the interpreter ends one that comes back to it during
          // its shut-down): swallowing that unwinding would abort the process.
          *fini = true;
          throw;
#endif
        } catch (...) {
          rapporter(nom, std::current_exception());
        }
        *fini = true;
      }) {
}

Fil& Fil::operator=(Fil&& autre) noexcept {
  if (this != &autre) {
    arreter();
    fini_ = std::move(autre.fini_);
    fil_ = std::move(autre.fil_);
  }
  return *this;
}

Fil::~Fil() {
  arreter();
}

void Fil::demander_arret() {
  fil_.request_stop();
}

void Fil::arreter() {
  if (!fil_.joinable()) return;
  fil_.request_stop();
  if (fil_.get_id() == std::this_thread::get_id()) {
    fil_.detach();  // a body that stops itself cannot join itself
    return;
  }
  fil_.join();
}

void Fil::rapporter_par(Rapporteur rapporteur) {
  std::lock_guard garde(verrou_rapport);
  rapporteur_courant = std::make_shared<Rapporteur>(std::move(rapporteur));
}

}  // namespace socle
