#include "analyse/chiffres.hpp"

#include "socle/motif.hpp"

// A figure is what this pattern finds, case-insensitively:
//   (?<![\w−–-])(?<!\d[\s.,])\d[\d\s.,]*?\s?(?:UNITS)(?!\w)
// Run as written, a failed start rescans the whole run of digits, spaces and separators that
// follows it, so a long row of numbers without units takes quadratic time. No unit begins
// with a digit, a space, a full stop or a comma: a unit can only start where that run ends,
// and every start inside one run shares the same verdict. The scan below therefore checks
// each run once and gives the pattern's matches in linear time.

namespace analyse {
namespace {

constexpr socle::Drapeaux SANS_CASSE{.sans_casse = true};

/// A digit that neither continues a word or a number nor follows a hyphen or a dash.
const socle::Motif& debut_de_chiffre() {
  static const socle::Motif motif(R"((?<![\w−–-])(?<!\d[\s.,])\d)", SANS_CASSE);
  return motif;
}

/// The rest of the run of digits, white space, full stops and commas.
const socle::Motif& suite_de_chiffres() {
  static const socle::Motif motif(R"(\G[\d\s.,]*+)");
  return motif;
}

/// A unit, right at the search position, with no word character after it.
const socle::Motif& unite() {
  static const socle::Motif motif(
      R"(\G(?:%|€|euros?|To|Go|Mo|ans?|mois|jours?(?: ouvrés)?|heures?|h|minutes?|secondes?)"
      R"(|millisecondes?|mètres?|m²|degrés|°C|images? par seconde|clubs|utilisateurs|personnes)"
      R"(|bulletins|caméras)(?!\w))",
      SANS_CASSE);
  return motif;
}

}  // namespace

std::vector<std::string_view> chiffres(std::string_view texte) {
  std::vector<std::string_view> trouves;
  std::size_t position = 0;
  while (position < texte.size()) {
    const auto debut = debut_de_chiffre().chercher(texte, position);
    if (!debut) break;
    const std::size_t fin_de_suite = suite_de_chiffres().chercher(texte, debut->debut())->fin();
    if (const auto apres = unite().chercher(texte, fin_de_suite)) {
      trouves.push_back(texte.substr(debut->debut(), apres->fin() - debut->debut()));
      position = apres->fin();
    } else {
      position = fin_de_suite;
    }
  }
  return trouves;
}

}  // namespace analyse
