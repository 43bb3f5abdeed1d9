#include "copilote/erreurs.hpp"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "beta/usage.hpp"
#include "copilote/chemins.hpp"
#include "hote/trace.hpp"
#include "socle/fichiers.hpp"

namespace copilote {

void signaler_echec(std::string_view lieu, std::string_view ligne,
                    const std::exception_ptr& erreur) {
  // Leaked: a worker may report while the process ends.
  static auto* verrou = new std::mutex;
  static auto* dites = new std::set<std::string, std::less<>>();
  {
    std::lock_guard garde(*verrou);
    if (!dites->emplace(ligne).second) return;
  }
  try {
    const hote::trace::Origine origine = hote::trace::origine(erreur);
    beta::noter_erreur(lieu, origine.type, origine.fonction);
    hote::trace::imprimer(erreur, chemins().erreurs);
    const std::string texte =
        std::string(ligne) + " (détail dans " + socle::texte_du_chemin(chemins().erreurs) + ")\n";
    std::fputs(texte.c_str(), stderr);
    std::fflush(stderr);
  } catch (...) {
    // Nothing that tells of a failure may add one.
  }
}

}  // namespace copilote
