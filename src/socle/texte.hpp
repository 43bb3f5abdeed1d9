#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Text is UTF-8 in a std::string. Lengths, positions handed to callers and cuts count code
/// points; white space, letters and case follow Unicode as the interpreter's `str` does.
namespace socle {

/// Decodes UTF-8; an invalid byte becomes U+FFFD.
std::u32string vers_u32(std::string_view texte);
std::string vers_utf8(std::u32string_view texte);
void ajouter_utf8(std::string& sortie, char32_t point);

/// Decodes bytes leniently: each invalid sequence becomes U+FFFD, as `errors="replace"` does.
std::string utf8_tolerant(std::string_view octets);
bool est_utf8_valide(std::string_view octets);

std::size_t longueur(std::string_view texte);
/// The first `n` code points.
std::string_view debut(std::string_view texte, std::size_t n);

/// `str.isspace` of one character.
bool est_espace(char32_t c);
/// A letter or a character with a numeric value (`str.isalnum`).
bool est_alnum(char32_t c);
/// A character of `\w`: `est_alnum` or the underscore.
bool est_mot(char32_t c);
/// `str.isupper` of one character: upper case in Unicode's sense (Ⓐ and Ⅳ included).
bool est_majuscule(char32_t c);

/// `str.lower`: Unicode's full lower-case mapping, final sigma included.
std::string minuscules(std::string_view texte);
/// `str.capitalize`: the first character in title case, the others in lower case.
std::string capitaliser(std::string_view texte);
/// `str.title`: a character that follows a cased one in lower case, any other in title case.
std::string en_titre(std::string_view texte);
/// Canonical decomposition (NFD).
std::string decomposer(std::string_view texte);

/// `str.strip()` and its one-sided forms: Unicode white space.
std::string_view rogner(std::string_view texte);
std::string_view rogner_debut(std::string_view texte);
std::string_view rogner_fin(std::string_view texte);
/// `str.strip(ensemble)`: the code points of `ensemble`.
std::string_view rogner(std::string_view texte, std::string_view ensemble);
std::string_view rogner_debut(std::string_view texte, std::string_view ensemble);
std::string_view rogner_fin(std::string_view texte, std::string_view ensemble);

/// `str.split()`: the maximal runs of non-white-space characters.
std::vector<std::string_view> mots(std::string_view texte);
std::size_t nombre_de_mots(std::string_view texte);
/// `str.splitlines()`: every line boundary that the interpreter knows, CR LF counting once.
std::vector<std::string_view> lignes(std::string_view texte);

template <class Morceaux>
std::string joindre(const Morceaux& morceaux, std::string_view separateur) {
  std::string sortie;
  bool premier = true;
  for (const auto& morceau : morceaux) {
    if (!premier) sortie += separateur;
    sortie += morceau;
    premier = false;
  }
  return sortie;
}

/// The interpreter's `repr` of a float: the shortest digits that read back the same, in fixed
/// notation for decimal exponents from -4 to 15, else in scientific notation; "inf", "-inf",
/// "nan".
std::string repr_flottant(double valeur);

bool commence_par(std::string_view texte, std::string_view debut);
bool finit_par(std::string_view texte, std::string_view fin);

}  // namespace socle
