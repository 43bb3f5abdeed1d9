#include "copilote/erreurs.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "beta/usage.hpp"
#include "copilote/chemins.hpp"
#include "hote/environnement.hpp"
#include "hote/trace.hpp"
#include "socle/fichiers.hpp"

namespace copilote {
namespace {

/// The places whose line the start-up script already printed before the application ran,
/// separated by commas: the user is not told twice.
constexpr std::string_view DEJA_DIT = "TAVELUNE_DEJA_DIT";

bool dit_avant_le_lancement(std::string_view lieu) {
  const std::string dits = hote::environnement::variable(DEJA_DIT).value_or("");
  for (std::size_t debut = 0; debut <= dits.size();) {
    const std::size_t fin = std::min(dits.find(',', debut), dits.size());
    if (std::string_view(dits).substr(debut, fin - debut) == lieu) return true;
    debut = fin + 1;
  }
  return false;
}

}  // namespace

void signaler_echec(std::string_view lieu, std::string_view ligne,
                    const std::exception_ptr& erreur) {
  // Leaked: a worker may report while the process ends.
  static auto* verrou = new std::mutex;
  static auto* dites = new std::set<std::string, std::less<>>();
  try {
    const hote::trace::Origine origine = hote::trace::origine(erreur);
    beta::noter_erreur(lieu, origine.type, origine.fonction);
    hote::trace::imprimer(erreur, chemins().erreurs);
    {
      std::lock_guard garde(*verrou);
      if (!dites->emplace(ligne).second) return;
    }
    if (dit_avant_le_lancement(lieu)) return;
    const std::string texte =
        std::string(ligne) + " (détail dans " + socle::texte_du_chemin(chemins().erreurs) + ")\n";
    std::fputs(texte.c_str(), stderr);
    std::fflush(stderr);
  } catch (...) {
    // Nothing that tells of a failure may add one.
  }
}

}  // namespace copilote
