/*
 * Handles UTF-8 text by code points: decoding and repair, character classes, case changes,
 * trimming, splitting, and the writing of floating-point numbers. Much of it steps through
 * lire_point, which moves at least one byte even on bad input, so those loops end on arbitrary
 * bytes. The case functions decode the whole text first, because the form of a sigma depends on
 * its neighbours. Functions that return views give slices of their argument, which must outlive
 * them. utf8proc supplies the character properties, completed by a few exceptions listed here.
 */
#include "socle/texte.hpp"

#include <fmt/format.h>
#include <utf8proc.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace socle {
namespace {

constexpr char32_t REMPLACEMENT = 0xFFFD;

/// Decodes one code point at `i` and moves past it; an invalid sequence yields U+FFFD and
/// moves by one byte, as the interpreter's "replace" decoding does for each bad byte.
char32_t lire_point(std::string_view texte, std::size_t& i) {
  // i must lie before the end of the text: at the end there is nothing to decode, yet i would
  // still move one byte past it.
  utf8proc_int32_t point = 0;
  const auto lus = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(texte.data() + i),
                                    static_cast<utf8proc_ssize_t>(texte.size() - i), &point);
  if (lus <= 0) {
    ++i;
    return REMPLACEMENT;
  }
  i += static_cast<std::size_t>(lus);
  return static_cast<char32_t>(point);
}

utf8proc_category_t categorie(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

// The mappings are tested as well as the categories, because some symbols have case without being
// letters, such as the circled a, U+24D0.
bool est_casse(char32_t c) {
  const auto cat = categorie(c);
  if (cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT)
    return true;
  const auto p = static_cast<utf8proc_int32_t>(c);
  return utf8proc_tolower(p) != p || utf8proc_toupper(p) != p;
}

// The categories cover combining marks, format characters and modifiers; the list below adds the
// apostrophes, stops and similar signs that occur inside words but are classed as punctuation.
bool ignore_la_casse(char32_t c) {
  switch (categorie(c)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      return c == U'\'' || c == U'.' || c == U':' || c == 0x00B7 || c == 0x2019 || c == 0x2018 ||
             c == 0x2024 || c == 0xFE52 || c == 0xFF07 || c == 0xFF0E || c == 0x00AD;
  }
}

/// The capital sigma becomes final when a cased letter precedes it and none follows,
/// case-ignorable characters being skipped on both sides.
bool sigma_final(const std::u32string& points, std::size_t i) {
  // The nearest character before the sigma that is not case-ignorable decides alone. In "ΑΣ" it is
  // a cased letter and nothing follows, so the sigma is final; in "ΣΑ" nothing precedes it, so it
  // is not.
  std::size_t j = i;
  bool avant = false;
  while (j > 0) {
    --j;
    if (ignore_la_casse(points[j])) continue;
    avant = est_casse(points[j]);
    break;
  }
  if (!avant) return false;
  for (std::size_t k = i + 1; k < points.size(); ++k) {
    if (ignore_la_casse(points[k])) continue;
    return !est_casse(points[k]);
  }
  return true;
}

void ajouter_minuscule(std::string& sortie, const std::u32string& points, std::size_t i) {
  const char32_t c = points[i];
  if (c == 0x0130) {  // I with a dot above: i and a combining dot
    ajouter_utf8(sortie, U'i');
    ajouter_utf8(sortie, 0x0307);
  } else if (c == 0x03A3) {
    ajouter_utf8(sortie, sigma_final(points, i) ? 0x03C2 : 0x03C3);
  } else {
    ajouter_utf8(sortie, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
  }
}

/// The characters whose title case is several characters, among those that Latin text meets.
struct TitrePlein {
  // The character to replace; titre is its replacement, already in UTF-8.
  char32_t point;
  std::string_view titre;
};
constexpr TitrePlein TITRES_PLEINS[] = {
    {0x00DF, "Ss"},  {0xFB00, "Ff"}, {0xFB01, "Fi"}, {0xFB02, "Fl"},      {0xFB03, "Ffi"},
    {0xFB04, "Ffl"}, {0xFB05, "St"}, {0xFB06, "St"}, {0x0149, "\u02BCN"}, {0x01F0, "J\u030C"},
};

// The table is consulted first because utf8proc_totitle returns a single code point, which cannot
// turn ß into Ss.
void ajouter_titre(std::string& sortie, char32_t c) {
  for (const TitrePlein& plein : TITRES_PLEINS) {
    if (plein.point == c) {
      sortie += plein.titre;
      return;
    }
  }
  ajouter_utf8(sortie, static_cast<char32_t>(utf8proc_totitle(static_cast<utf8proc_int32_t>(c))));
}

// ensemble is a set of characters, decoded afresh at each call, so multi-byte characters in it
// compare whole.
bool dans(char32_t c, std::string_view ensemble) {
  for (std::size_t i = 0; i < ensemble.size();)
    if (lire_point(ensemble, i) == c) return true;
  return false;
}

/// Position after the leading code points that `garder` accepts.
template <class Predicat>
std::size_t sauter_debut(std::string_view texte, Predicat garder) {
  std::size_t i = 0;
  while (i < texte.size()) {
    // A trial copy of the position: i moves only once the character is accepted, so a refused one
    // stays in the text.
    std::size_t j = i;
    if (!garder(lire_point(texte, j))) break;
    i = j;
  }
  return i;
}

/// Position of the end once the trailing code points that `enlever` accepts are gone.
template <class Predicat>
std::size_t sauter_fin(std::string_view texte, Predicat enlever) {
  std::size_t fin = texte.size();
  while (fin > 0) {
    std::size_t debut_point = fin - 1;
    // Steps back over at most three continuation bytes to a possible lead byte, the longest UTF-8
    // sequence being four bytes.
    while (debut_point > 0 && fin - debut_point < 4 &&
           (static_cast<unsigned char>(texte[debut_point]) & 0xC0) == 0x80)
      --debut_point;
    std::size_t apres = debut_point;
    char32_t c = lire_point(texte, apres);
    // Decoding forward must land exactly on fin. For an "a" followed by a stray 0xA9, the step
    // back reaches the "a", which ends one byte short, so 0xA9 is judged alone as U+FFFD and the
    // "a" is left for the next turn.
    if (apres != fin) {  // a stray byte stands alone
      debut_point = fin - 1;
      c = REMPLACEMENT;
    }
    if (!enlever(c)) break;
    fin = debut_point;
  }
  return fin;
}

}  // namespace

std::u32string vers_u32(std::string_view texte) {
  std::u32string points;
  // The byte count is an upper bound, since a code point takes at least one byte.
  points.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) points.push_back(lire_point(texte, i));
  return points;
}

void ajouter_utf8(std::string& sortie, char32_t point) {
  utf8proc_uint8_t tampon[4];
  // Writes one to four bytes, and none for a value beyond U+10FFFF, which then adds nothing.
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(point), tampon);
  sortie.append(reinterpret_cast<const char*>(tampon), static_cast<std::size_t>(n));
}

std::string vers_utf8(std::u32string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (char32_t c : texte) ajouter_utf8(sortie, c);
  return sortie;
}

bool est_utf8_valide(std::string_view octets) {
  for (std::size_t i = 0; i < octets.size();) {
    // ASCII bytes are valid by themselves and are spared the library call.
    if (static_cast<unsigned char>(octets[i]) < 0x80) {
      ++i;
      continue;
    }
    utf8proc_int32_t point = 0;
    const auto lus = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(octets.data() + i),
                                      static_cast<utf8proc_ssize_t>(octets.size() - i), &point);
    if (lus <= 0) return false;
    i += static_cast<std::size_t>(lus);
  }
  return true;
}

// Valid text is copied unchanged; the slower loop runs only when something needs repair. Its
// replacements are coarser than those of lire_point: a sequence cut short gives one U+FFFD here
// and one for each of its bytes there.
std::string utf8_tolerant(std::string_view octets) {
  if (est_utf8_valide(octets)) return std::string(octets);
  std::string sortie;
  sortie.reserve(octets.size());
  for (std::size_t i = 0; i < octets.size();) {
    const auto tete = static_cast<unsigned char>(octets[i]);
    if (tete < 0x80) {
      sortie += static_cast<char>(tete);
      ++i;
      continue;
    }
    // How many bytes follow the lead byte, and the range of the first of them (which rules
    // out overlong forms, surrogates and points beyond U+10FFFF).
    std::size_t suite = 0;
    // suite stays 0 for a byte that cannot lead a sequence, 0x80 to 0xC1 or 0xF5 and above; such a
    // byte is replaced alone.
    unsigned char bas = 0x80, haut = 0xBF;
    if (tete >= 0xC2 && tete <= 0xDF) {
      suite = 1;
    } else if (tete >= 0xE0 && tete <= 0xEF) {
      suite = 2;
      if (tete == 0xE0) bas = 0xA0;
      if (tete == 0xED) haut = 0x9F;
    } else if (tete >= 0xF0 && tete <= 0xF4) {
      suite = 3;
      if (tete == 0xF0) bas = 0x90;
      if (tete == 0xF4) haut = 0x8F;
    }
    // The longest valid beginning of a sequence is one replacement character, as the
    // interpreter's decoder gives it; the byte that broke it starts afresh.
    std::size_t lus = 1;
    while (lus <= suite && i + lus < octets.size()) {
      const auto octet = static_cast<unsigned char>(octets[i + lus]);
      // The narrowed range applies to the first following byte only. In E2 82 41 the 82 is
      // accepted and the 41 is not, so lus is 2: one U+FFFD is written and reading resumes at 41,
      // the letter A.
      if (octet < (lus == 1 ? bas : 0x80) || octet > (lus == 1 ? haut : 0xBF)) break;
      ++lus;
    }
    if (suite > 0 && lus == suite + 1)
      sortie.append(octets, i, lus);
    else
      ajouter_utf8(sortie, REMPLACEMENT);
    i += lus;
  }
  return sortie;
}

// Counts the bytes that are not continuation bytes, which for valid UTF-8 is the number of code
// points, without decoding any.
std::size_t longueur(std::string_view texte) {
  std::size_t n = 0;
  for (unsigned char octet : texte)
    if ((octet & 0xC0) != 0x80) ++n;
  return n;
}

// n counts code points, so the cut does not fall inside a valid character: for "é!" and 1 the
// result is the two bytes of é. A shorter text comes back whole.
std::string_view debut(std::string_view texte, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t compte = 0; i < texte.size() && compte < n; ++compte) lire_point(texte, i);
  return texte.substr(0, i);
}

// The same set as ESPACES in motif.cpp. The two must change together, or trimming and \s would
// disagree.
bool est_espace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// ASCII is settled by ranges without a table lookup. Combining marks are not included, so in
// decomposed text the accent of an é is not alphanumeric.
bool est_alnum(char32_t c) {
  if (c < 0x80)
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  switch (categorie(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

bool est_mot(char32_t c) {
  return c == U'_' || est_alnum(c);
}

bool est_majuscule(char32_t c) {
  const auto cat = categorie(c);
  // The category comes before the mappings because some capitals, such as the mathematical ones,
  // have no lower case.
  if (cat == UTF8PROC_CATEGORY_LU) return true;
  // A title-case letter such as U+01C5 has a lower case but is not a capital.
  if (cat == UTF8PROC_CATEGORY_LT) return false;
  const auto p = static_cast<utf8proc_int32_t>(c);
  if (utf8proc_tolower(p) != p && utf8proc_toupper(p) == p) return true;
  // Squared, negative circled and negative squared capitals: upper case without a mapping.
  return (c >= 0x1F130 && c <= 0x1F149) || (c >= 0x1F150 && c <= 0x1F169) ||
         (c >= 0x1F170 && c <= 0x1F189);
}

// Pure ASCII is changed byte by byte; a single byte above it sends the whole text through code
// points. The result may then differ in length from the input: U+0130 takes two bytes and its
// lower case three.
std::string minuscules(std::string_view texte) {
  bool ascii = true;
  for (unsigned char octet : texte)
    if (octet >= 0x80) ascii = false;
  if (ascii) {
    std::string sortie(texte);
    for (char& c : sortie)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return sortie;
  }
  const std::u32string points = vers_u32(texte);
  std::string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < points.size(); ++i) ajouter_minuscule(sortie, points, i);
  return sortie;
}

// The first code point gets title case and the others lower case, even if the first is not a
// letter: "1ABC" becomes "1abc".
std::string capitaliser(std::string_view texte) {
  const std::u32string points = vers_u32(texte);
  std::string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0)
      ajouter_titre(sortie, points[i]);
    else
      ajouter_minuscule(sortie, points, i);
  }
  return sortie;
}

std::string en_titre(std::string_view texte) {
  const std::u32string points = vers_u32(texte);
  std::string sortie;
  sortie.reserve(texte.size());
  bool apres_casse = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (apres_casse)
      ajouter_minuscule(sortie, points, i);
    else
      ajouter_titre(sortie, points[i]);
    // Judged on the original character, not on what was written. What is not cased starts a new
    // word, so "l'été" becomes "L'Été".
    apres_casse = est_casse(points[i]);
  }
  return sortie;
}

std::string decomposer(std::string_view texte) {
  // utf8proc_map refuses invalid UTF-8, so the text is repaired first.
  const std::string propre = utf8_tolerant(texte);
  utf8proc_uint8_t* resultat = nullptr;
  const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(propre.data()),
                              static_cast<utf8proc_ssize_t>(propre.size()), &resultat,
                              static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
  // On failure the repaired text is returned without decomposition.
  if (n < 0) return propre;
  // utf8proc allocates the result with malloc; holding it here frees it even if building the
  // string throws. The length is passed explicitly, so a zero byte in the text does not cut it
  // short.
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> garde(resultat, &std::free);
  return std::string(reinterpret_cast<const char*>(resultat), static_cast<std::size_t>(n));
}

std::string_view rogner_debut(std::string_view texte) {
  return texte.substr(sauter_debut(texte, est_espace));
}

std::string_view rogner_fin(std::string_view texte) {
  return texte.substr(0, sauter_fin(texte, est_espace));
}

// On a text of white space alone the first step leaves an empty view, which the second accepts as
// it is.
std::string_view rogner(std::string_view texte) {
  return rogner_fin(rogner_debut(texte));
}

// ensemble lists the characters to remove, in no particular order; it is not a prefix to match as
// a whole.
std::string_view rogner_debut(std::string_view texte, std::string_view ensemble) {
  return texte.substr(sauter_debut(texte, [&](char32_t c) { return dans(c, ensemble); }));
}

std::string_view rogner_fin(std::string_view texte, std::string_view ensemble) {
  return texte.substr(0, sauter_fin(texte, [&](char32_t c) { return dans(c, ensemble); }));
}

std::string_view rogner(std::string_view texte, std::string_view ensemble) {
  return rogner_fin(rogner_debut(texte, ensemble), ensemble);
}

std::vector<std::string_view> mots(std::string_view texte) {
  std::vector<std::string_view> resultat;
  std::size_t i = 0;
  std::size_t debut_mot = std::string_view::npos;
  while (i < texte.size()) {
    // lire_point has moved i by the time the character is judged, so its first byte is remembered
    // here to mark where a word starts or stops.
    const std::size_t avant = i;
    const bool espace = est_espace(lire_point(texte, i));
    if (espace && debut_mot != std::string_view::npos) {
      resultat.push_back(texte.substr(debut_mot, avant - debut_mot));
      // npos means that no word is open. A run of spaces therefore adds nothing, and no empty word
      // is returned: "a  b" gives "a" and "b".
      debut_mot = std::string_view::npos;
    } else if (!espace && debut_mot == std::string_view::npos) {
      debut_mot = avant;
    }
  }
  if (debut_mot != std::string_view::npos) resultat.push_back(texte.substr(debut_mot));
  return resultat;
}

// Counts the passages from space to word, which gives the size of mots(texte) without building the
// list.
std::size_t nombre_de_mots(std::string_view texte) {
  std::size_t n = 0;
  bool dans_mot = false;
  for (std::size_t i = 0; i < texte.size();) {
    const bool espace = est_espace(lire_point(texte, i));
    if (!espace && !dans_mot) ++n;
    dans_mot = !espace;
  }
  return n;
}

// The terminators are left out of the lines, and one at the very end does not open an empty last
// line: "a\n" gives one line, "a\n\nb" gives "a", "" and "b".
std::vector<std::string_view> lignes(std::string_view texte) {
  // Read from the bytes: NEL, U+2028 and U+2029 are whole sequences that no invalid byte before
  // them can absorb, so decoding first would cut at the same places, only slower.
  static constexpr auto CANDIDATS = [] {
    std::array<bool, 256> table{};
    for (const std::size_t c : {0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0xC2, 0xE2})
      table[c] = true;
    return table;
  }();
  const auto octet = [&](std::size_t i) { return static_cast<unsigned char>(texte[i]); };
  const std::size_t n = texte.size();
  std::vector<std::string_view> resultat;
  std::size_t debut_ligne = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = octet(i);
    if (!CANDIDATS[c]) continue;
    std::size_t largeur = 1;
    // A carriage return followed by a line feed is one terminator; taken separately they would
    // produce an empty line between them.
    if (c == 0x0D && i + 1 < n && octet(i + 1) == 0x0A) {
      largeur = 2;
    } else if (c == 0xC2) {
      // The length is tested before the next byte is read. A 0xC2 that does not begin NEL belongs
      // to another character and cuts nothing.
      if (i + 1 >= n || octet(i + 1) != 0x85) continue;
      largeur = 2;
    } else if (c == 0xE2) {
      if (i + 2 >= n || octet(i + 1) != 0x80 || (octet(i + 2) != 0xA8 && octet(i + 2) != 0xA9))
        continue;
      largeur = 3;
    }
    resultat.push_back(texte.substr(debut_ligne, i - debut_ligne));
    // The loop adds the remaining 1, so i skips the whole terminator.
    i += largeur - 1;
    debut_ligne = i + 1;
  }
  if (debut_ligne < n) resultat.push_back(texte.substr(debut_ligne));
  return resultat;
}

bool commence_par(std::string_view texte, std::string_view debut_attendu) {
  // substr stops at the end of a short text, which then compares unequal; an empty prefix matches
  // any text.
  return texte.substr(0, debut_attendu.size()) == debut_attendu;
}

bool finit_par(std::string_view texte, std::string_view fin) {
  // The size test must come first, because the subtraction would wrap around and substr would
  // throw.
  return texte.size() >= fin.size() && texte.substr(texte.size() - fin.size()) == fin;
}

// Takes the shortest digits that read back as the same double, then lays them out again. 1234.5 is
// first written 1.2345e+03 and split into the digits 12345 and the exponent 3, from which the
// branches below place the point.
std::string repr_flottant(double valeur) {
  if (std::isnan(valeur)) return "nan";
  if (std::isinf(valeur)) return valeur > 0 ? "inf" : "-inf";
  char tampon[64];
  // The longest shortest form of a double has 24 characters, so the buffer cannot run out and the
  // error code is not needed.
  const auto fin =
      std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::scientific).ptr;
  const std::string_view ecrit(tampon, static_cast<std::size_t>(fin - tampon));
  const std::size_t e = ecrit.find('e');
  const bool negatif = ecrit.front() == '-';
  std::string chiffres;
  for (char c : ecrit.substr(negatif ? 1 : 0, e - (negatif ? 1 : 0)))
    if (c != '.') chiffres += c;
  int exposant = 0;
  // from_chars does not take a plus sign, so it is skipped; a minus sign is kept and read.
  std::from_chars(ecrit.data() + e + (ecrit[e + 1] == '+' ? 2 : 1), ecrit.data() + ecrit.size(),
                  exposant);
  std::string sortie = negatif ? "-" : "";
  // Exponents from -4 to 15 are written in full: 0.0001 stays as it is while 0.00001 becomes
  // 1e-05, and 1e16 becomes 1e+16.
  if (exposant >= -4 && exposant < 16) {
    if (exposant < 0) {
      // For 0.00012 the exponent is -4, so three zeros come before the digits 12.
      sortie += "0." + std::string(static_cast<std::size_t>(-exposant - 1), '0') + chiffres;
    } else if (static_cast<std::size_t>(exposant) + 1 >= chiffres.size()) {
      // The digits end before the point: 100 has the digit 1 and the exponent 2, hence two zeros
      // and ".0". The ending keeps a whole value recognisable as a float, and zero comes out as
      // 0.0.
      sortie += chiffres +
                std::string(static_cast<std::size_t>(exposant) + 1 - chiffres.size(), '0') + ".0";
    } else {
      sortie += chiffres.substr(0, static_cast<std::size_t>(exposant) + 1) + "." +
                chiffres.substr(static_cast<std::size_t>(exposant) + 1);
    }
    return sortie;
  }
  sortie += chiffres.substr(0, 1);
  // A single digit takes no point: 1e+16, but 1.5e-07.
  if (chiffres.size() > 1) sortie += "." + chiffres.substr(1);
  sortie += fmt::format("e{}{:02d}", exposant < 0 ? '-' : '+', exposant < 0 ? -exposant : exposant);
  return sortie;
}

}  // namespace socle
