#include "beta/lot.hpp"

#include <cmath>

#include "socle/editeur.hpp"

namespace beta {
namespace {

// The interpreter's writer would put NaN or Infinity, which standard JSON refuses.
void verifier_nombres(const socle::Json& valeur) {
  if (valeur.is_number_float() && !std::isfinite(valeur.get<double>()))
    throw socle::ErreurJson("un nombre non fini ne s'écrit pas en JSON");
  if (valeur.is_structured())
    for (const auto& element : valeur) verifier_nombres(element);
}

}  // namespace

std::string corps_du_lot(std::string_view cle_projet, const std::vector<Evenement>& lot) {
  socle::Json corps = socle::Json::object();
  corps["api_key"] = cle_projet;
  corps["batch"] = socle::Json::array();
  for (const auto& evenement : lot) {
    if (!evenement.illisible.empty()) throw socle::ErreurJson(evenement.illisible);
    verifier_nombres(evenement.enregistrement);
    corps["batch"].push_back(evenement.enregistrement);
  }
  return socle::ecrire_json(corps, {.retrait = -1, .ascii = false, .espace_apres = false});
}

bool envoyer(hote::ClientHttp& client, const std::vector<Evenement>& lot) {
  try {
    const auto editeur = socle::editeur();
    if (editeur.hote.empty() || editeur.cle_projet.empty()) return false;
    const int statut =
        client.poster_json(editeur.hote + "/batch/", corps_du_lot(editeur.cle_projet, lot));
    return statut >= 200 && statut < 300;
  } catch (...) {
    // A batch that cannot be posted is dropped: the caller reads only the result.
    return false;
  }
}

}  // namespace beta
