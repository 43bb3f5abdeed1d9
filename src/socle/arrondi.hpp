#pragma once

#include <fmt/format.h>

#include <charconv>
#include <string>

namespace socle {

/// `valeur` rounded to `decimales` places from its exact value, half to even, as the
/// interpreter's `round` does.
inline double arrondi(double valeur, int decimales) {
  const std::string texte = fmt::format("{:.{}f}", valeur, decimales);
  double resultat = valeur;
  std::from_chars(texte.data(), texte.data() + texte.size(), resultat);
  return resultat;
}

}  // namespace socle
