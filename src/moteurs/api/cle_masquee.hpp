#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace moteurs {

/// `cle` as the interpreter's repr quotes it inside a text (`ascii` false) or inside bytes
/// (`ascii` true): an error about a header holds the key in that form.
inline std::string cle_comme_repr(std::string_view cle, bool ascii) {
  std::string sortie;
  for (const char c : cle) {
    const auto octet = static_cast<unsigned char>(c);
    if (c == '\\')
      sortie += "\\\\";
    else if (c == '\n')
      sortie += "\\n";
    else if (c == '\r')
      sortie += "\\r";
    else if (c == '\t')
      sortie += "\\t";
    else if (octet < 0x20 || octet == 0x7F || (ascii && octet >= 0x80)) {
      std::array<char, 5> code{};
      std::snprintf(code.data(), code.size(), "\\x%02x", octet);
      sortie += code.data();
    } else
      sortie += c;
  }
  return sortie;
}

/// `texte` with every occurrence of `cle` replaced, in clear or in either repr form, so that a
/// key never shows in an error text. Done before any cut, so that no piece of the key is left.
inline std::string masquer_cle(std::string texte, std::string_view cle) {
  if (cle.empty()) return texte;
  constexpr std::string_view MASQUE = "[clé masquée]";
  for (const std::string& forme :
       {std::string(cle), cle_comme_repr(cle, false), cle_comme_repr(cle, true)}) {
    for (auto position = texte.find(forme); position != std::string::npos;
         position = texte.find(forme, position + MASQUE.size()))
      texte.replace(position, forme.size(), MASQUE);
  }
  return texte;
}

}  // namespace moteurs
