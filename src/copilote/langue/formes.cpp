/*
 * Reduces texts to two comparable forms and extracts the JSON of an AI answer. Both forms start
 * from lower case; normaliser keeps the word boundaries, while plat drops them and is only
 * plat_u32 written back as UTF-8.
 */
#include "copilote/langue/formes.hpp"

#include <stdexcept>

#include "socle/texte.hpp"

namespace copilote {

std::string normaliser(std::string_view texte) {
  const std::u32string points = socle::vers_u32(socle::minuscules(texte));
  std::string sortie;
  sortie.reserve(texte.size());
  bool separer = false;
  for (const char32_t c : points) {
    if (!socle::est_mot(c)) {
      // The space waits for the next word character, so none opens or closes the result: « Oui,
      // merci ! » gives «oui merci».
      separer = !sortie.empty();
      continue;
    }
    if (separer) sortie += ' ';
    separer = false;
    socle::ajouter_utf8(sortie, c);
  }
  return sortie;
}

std::u32string plat_u32(std::string_view texte) {
  std::u32string sortie;
  bool ascii = true;
  for (const unsigned char octet : texte)
    if (octet >= 0x80) ascii = false;
  // Decomposing leaves ASCII unchanged, so this shorter path gives the same form as the one below.
  if (ascii) {
    sortie.reserve(texte.size());
    for (const char c : texte) {
      if (c >= 'A' && c <= 'Z')
        sortie += static_cast<char32_t>(c - 'A' + 'a');
      else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        sortie += static_cast<char32_t>(c);
    }
    return sortie;
  }
  for (const char32_t c : socle::vers_u32(socle::decomposer(socle::minuscules(texte))))
    if (socle::est_alnum(c)) sortie += c;
  return sortie;
}

std::string plat(std::string_view texte) {
  return socle::vers_utf8(plat_u32(texte));
}

socle::Json objet_json(std::string_view texte) {
  const std::size_t premiere = texte.find('{');
  const std::size_t derniere = texte.rfind('}');
  // When the last «}» comes before the first «{», the length computed below would wrap around.
  if (premiere == std::string_view::npos || derniere == std::string_view::npos ||
      derniere < premiere)
    throw std::runtime_error("réponse de l'IA illisible");
  try {
    return socle::lire_json(texte.substr(premiere, derniere - premiere + 1));
  } catch (const socle::ErreurJson&) {
    throw std::runtime_error("réponse de l'IA illisible");
  }
}

}  // namespace copilote
