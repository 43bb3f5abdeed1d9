#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace socle {

/// JSON values keep their keys in order, as the interpreter's dictionaries do.
using Json = nlohmann::ordered_json;

struct ErreurJson : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The deepest nesting that `lire_json` reads, and that a value converted from the interpreter may
/// have: a value within more arrays and objects than this is an error.
inline constexpr int PROFONDEUR_JSON_MAX = 1000;

/// Reads one JSON value as the interpreter's `json.loads` does: NaN, Infinity and -Infinity are
/// numbers, a repeated key keeps its first place and its last value, and a raw control
/// character inside a string is an error. Throws ErreurJson.
Json lire_json(std::string_view texte);

struct StyleJson {
  int retrait = -1;          ///< indent; -1 writes one line
  bool ascii = true;         ///< ensure_ascii
  bool espace_apres = true;  ///< ", " and ": " on one line (the interpreter's default)
};

/// Writes a value as `json.dumps` does with the same options.
std::string ecrire_json(const Json& valeur, const StyleJson& style = {});

}  // namespace socle
