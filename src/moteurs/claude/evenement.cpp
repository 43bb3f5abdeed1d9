/*
 * Decodes one output line of the tool into an `Evenement`. The line must be valid UTF-8 and a JSON
 * object; its type then selects the reader for streamed pieces or the one for the final result.
 * Lines of another type come back as an untouched `Evenement`, so the caller can pass over them. A
 * line that breaks the expected form throws `ErreurJson` with an excerpt.
 */
#include "moteurs/claude/evenement.hpp"

#include <fmt/format.h>

#include "socle/json.hpp"
#include "socle/texte.hpp"

namespace moteurs::claude {
namespace {

using socle::Json;

// The interpreter's truth value of a decoded JSON value.
bool vrai(const Json& valeur) {
  // Integers are compared in their own type, without passing through a double. The default case
  // covers arrays and objects, which are false when empty.
  switch (valeur.type()) {
    case Json::value_t::null:
      return false;
    case Json::value_t::boolean:
      return valeur.get<bool>();
    case Json::value_t::number_integer:
      return valeur.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned:
      return valeur.get<std::uint64_t>() != 0;
    case Json::value_t::number_float:
      return valeur.get<double>() != 0.0;
    case Json::value_t::string:
      return !valeur.get_ref<const std::string&>().empty();
    default:
      return !valeur.empty();
  }
}

// Null both for a missing member and for a value that is not an object, so callers need one test.
const Json* membre(const Json& objet, const char* nom) {
  if (!objet.is_object()) return nullptr;
  const auto trouve = objet.find(nom);
  return trouve == objet.end() ? nullptr : &*trouve;
}

// Takes null, so the result of `membre` can be passed in directly.
bool est(const Json* valeur, std::string_view texte) {
  return valeur != nullptr && valeur->is_string() && valeur->get_ref<const std::string&>() == texte;
}

// As the interpreter writes the value with `str`.
std::string en_texte(const Json& valeur) {
  // A string is given without quotes; true becomes "True", and numbers, arrays and objects keep
  // their JSON form.
  if (valeur.is_string()) return valeur.get<std::string>();
  if (valeur.is_boolean()) return valeur.get<bool>() ? "True" : "False";
  return socle::ecrire_json(valeur, {.ascii = false});
}

[[noreturn]] void illisible(std::string_view pourquoi, std::string_view ligne) {
  // The excerpt is repaired after the cut because the line may itself hold invalid UTF-8.
  throw socle::ErreurJson(fmt::format("ligne de Claude Code illisible ({}) : {}", pourquoi,
                                      socle::utf8_tolerant(socle::debut(ligne, 200))));
}

void lire_flux(const Json& evenement, std::string_view ligne, Evenement& lu) {
  const Json* interieur = membre(evenement, "event");
  if (interieur == nullptr || !interieur->is_object())
    illisible("événement de flux sans « event »", ligne);
  if (const Json* bloc = membre(*interieur, "content_block")) {
    const Json* type = membre(*bloc, "type");
    // Both tools run by the client and tools run by the server count.
    lu.outil = est(type, "tool_use") || est(type, "server_tool_use");
  }
  if (const Json* delta = membre(*interieur, "delta");
      delta && est(membre(*delta, "type"), "text_delta")) {
    // Other kinds of delta are ignored, but a text delta must carry a string: an empty one is
    // accepted, a missing one is an error.
    const Json* texte = membre(*delta, "text");
    if (texte == nullptr || !texte->is_string()) illisible("fragment sans texte", ligne);
    lu.texte = texte->get<std::string>();
  }
}

void lire_resultat(const Json& evenement, Evenement& lu) {
  lu.resultat = true;
  // Judged by truth value, so 1 counts like true. A failed result returns before the cost and the
  // counters are read.
  if (const Json* erreur = membre(evenement, "is_error"); erreur && vrai(*erreur)) {
    const Json* resultat = membre(evenement, "result");
    // An empty or null `result` would give the user a blank message, so the fixed text replaces
    // it.
    lu.erreur = resultat && vrai(*resultat) ? en_texte(*resultat) : ERREUR_SANS_TEXTE;
    return;
  }
  if (const Json* total = membre(evenement, "total_cost_usd"); total && total->is_number())
    lu.total_usd = total->get<double>();
  const Json* usage = membre(evenement, "usage");
  // A successful result without usage still sets the counters, to their default value.
  lu.compteurs = usage && usage->is_object() ? lire_compteurs(*usage) : Compteurs{};
}

}  // namespace

Evenement lire_evenement(std::string_view ligne) {
  // Checked before parsing, so that bad bytes are reported as such.
  if (!socle::est_utf8_valide(ligne)) illisible("octets qui ne sont pas de l'UTF-8", ligne);
  const Json evenement = socle::lire_json(ligne);
  if (!evenement.is_object()) illisible("pas un objet JSON", ligne);
  Evenement lu;
  const Json* type = membre(evenement, "type");
  if (est(type, "stream_event"))
    lire_flux(evenement, ligne, lu);
  else if (est(type, "result"))
    lire_resultat(evenement, lu);
  return lu;
}

}  // namespace moteurs::claude
