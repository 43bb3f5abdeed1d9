/*
 * Lets a reader walk JSON of uncertain shape without testing each step: champ_de and liste_de hand
 * back references, to the value found or to a shared null or empty list, so that calls chain, and
 * texte_de_valeur and valeur_renseignee turn what is reached into a text or a yes or no.
 */
#include "copilote/journal/valeurs.hpp"

namespace copilote {
namespace {

const socle::Json& nul() {
  static const socle::Json valeur;
  return valeur;
}

const socle::Json& liste_vide() {
  static const socle::Json valeur = socle::Json::array();
  return valeur;
}

}  // namespace

std::string texte_de_valeur(const socle::Json& valeur) {
  if (valeur.is_string()) return valeur.get<std::string>();
  if (valeur.is_null()) return {};
  return socle::ecrire_json(valeur, {.ascii = false});
}

// Only emptiness is tested in a text or a container: «0», «false» and [null] count as given.
bool valeur_renseignee(const socle::Json& valeur) {
  switch (valeur.type()) {
    case socle::Json::value_t::null:
    case socle::Json::value_t::discarded:
      return false;
    case socle::Json::value_t::boolean:
      return valeur.get<bool>();
    case socle::Json::value_t::number_integer:
      return valeur.get<std::int64_t>() != 0;
    case socle::Json::value_t::number_unsigned:
      return valeur.get<std::uint64_t>() != 0;
    case socle::Json::value_t::number_float:
      return valeur.get<double>() != 0.0;
    case socle::Json::value_t::string:
      return !valeur.get_ref<const std::string&>().empty();
    case socle::Json::value_t::array:
    case socle::Json::value_t::object:
      return !valeur.empty();
    case socle::Json::value_t::binary:
      return !valeur.get_binary().empty();
  }
  return false;
}

// The result points into `objet` unless it is the shared null, so `objet` must outlive it.
const socle::Json& champ_de(const socle::Json& objet, std::string_view cle) {
  if (!objet.is_object()) return nul();
  const auto trouve = objet.find(cle);
  return trouve == objet.end() ? nul() : *trouve;
}

const socle::Json& liste_de(const socle::Json& valeur) {
  return valeur.is_array() ? valeur : liste_vide();
}

}  // namespace copilote
