#pragma once

#include <string>
#include <string_view>

namespace moteurs {

/// `texte` with every occurrence of `cle` replaced, so that a key never shows in an error text.
/// Done before any cut, so that no piece of the key is left either.
inline std::string masquer_cle(std::string texte, std::string_view cle) {
  if (cle.empty()) return texte;
  constexpr std::string_view MASQUE = "[clé masquée]";
  for (auto position = texte.find(cle); position != std::string::npos;
       position = texte.find(cle, position + MASQUE.size()))
    texte.replace(position, cle.size(), MASQUE);
  return texte;
}

}  // namespace moteurs
