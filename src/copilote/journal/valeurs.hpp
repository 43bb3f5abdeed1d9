#pragma once

#include <string>
#include <string_view>

#include "socle/json.hpp"

/// How the debrief's JSON records are read when their producer, often an AI, did not give the
/// shape expected: a missing or null value counts as empty, never as a failure.
namespace copilote {

/// A text as it is; nothing for null; the one-line JSON text of any other value.
std::string texte_de_valeur(const socle::Json& valeur);
/// Whether a value counts as given, as the interpreter's truth says: not null, false, zero,
/// or an empty text, list or object.
bool valeur_renseignee(const socle::Json& valeur);
/// The member `cle` of an object; null when it is absent or `objet` is no object.
const socle::Json& champ_de(const socle::Json& objet, std::string_view cle);
/// A list as it is; any other value counts as an empty list.
const socle::Json& liste_de(const socle::Json& valeur);

}  // namespace copilote
