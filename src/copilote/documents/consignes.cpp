/*
 * Builds the instruction text for the AI from a mode's template, its documents and the speaking
 * style. The style phrase and the knowledge text are prepared first, the latter cut to an outline
 * when over the limit, and then put into the template in a single pass. The web-search paragraph
 * comes last, filled from its own template.
 */
#include "copilote/documents/consignes.hpp"

#include <map>
#include <stdexcept>
#include <string>

#include "copilote/documents/connaissances.hpp"
#include "copilote/documents/contexte.hpp"
#include "copilote/documents/tables.hpp"
#include "copilote/textes.hpp"
#include "moteurs/config.hpp"

namespace copilote {
namespace {

std::string_view phrase_du_registre(std::string_view registre) {
  for (const auto& [cle, phrase] : REGISTRES)
    if (cle == registre) return phrase;
  // The first entry of the table serves as the default, so its position matters and the table must
  // not be empty.
  return REGISTRES.front().second;
}

// `quoi` must not be empty, or the search would stay at the same place for ever. Replaced text
// goes to a separate string and is not searched again.
std::string remplacer_tout(std::string_view texte, std::string_view quoi, std::string_view par) {
  std::string sortie;
  std::size_t depuis = 0;
  for (std::size_t i = texte.find(quoi); i != std::string_view::npos;
       i = texte.find(quoi, depuis)) {
    sortie.append(texte.substr(depuis, i - depuis));
    sortie.append(par);
    depuis = i + quoi.size();
  }
  sortie.append(texte.substr(depuis));
  return sortie;
}

/// Fills the named fields of `gabarit` as the interpreter's `str.format` does for plain
/// fields: "{nom}" becomes its value, "{{" and "}}" give one brace, and the values are not
/// read again. Any other use of braces is a fault of the template (std::invalid_argument).
std::string remplir(std::string_view gabarit,
                    const std::map<std::string_view, std::string_view>& champs) {
  std::string sortie;
  sortie.reserve(gabarit.size());
  for (std::size_t i = 0; i < gabarit.size(); ++i) {
    const char c = gabarit[i];
    // Only a brace outside a field gets here, since a field's closing brace is skipped below.
    // "{{a}} {le}" with `le` set to "x" gives "{a} x".
    if (c == '}') {
      if (i + 1 < gabarit.size() && gabarit[i + 1] == '}') {
        sortie += '}';
        ++i;
        continue;
      }
      throw std::invalid_argument("accolade fermante seule dans le gabarit");
    }
    if (c != '{') {
      sortie += c;
      continue;
    }
    if (i + 1 < gabarit.size() && gabarit[i + 1] == '{') {
      sortie += '{';
      ++i;
      continue;
    }
    const std::size_t fin = gabarit.find('}', i + 1);
    if (fin == std::string_view::npos)
      throw std::invalid_argument("accolade ouvrante seule dans le gabarit");
    // Everything up to the first closing brace is the name, so a format suffix as in "{le:5}" is
    // looked up whole and refused as unknown.
    const std::string_view nom = gabarit.substr(i + 1, fin - i - 1);
    const auto valeur = champs.find(nom);
    if (valeur == champs.end())
      throw std::invalid_argument("champ inconnu dans le gabarit : " + std::string(nom));
    sortie += valeur->second;
    // Lands on the closing brace; the loop's increment then steps past it.
    i = fin;
  }
  return sortie;
}

}  // namespace

std::string consignes_du_mode(const Mode& mode, const std::filesystem::path& dossier,
                              std::string_view registre) {
  // Plain replacement here, unlike `remplir`, leaves any other brace in the style text as it is.
  const std::string style =
      remplacer_tout(textes::STYLE_ORAL, "{registre}", phrase_du_registre(registre));
  std::string contexte = charger_connaissances(dossier);
  if (contexte_trop_gros(contexte)) contexte = sommaire_des_documents(contexte);
  // The map holds views, so `contexte` and `style` must outlive the call. Braces inside the
  // documents are copied as they stand, while those of the mode's template must be doubled.
  std::string consignes = remplir(mode.consignes, {{"contexte", contexte}, {"style", style}});
  if (moteurs::recherche_disponible()) consignes += remplir(textes::RECHERCHE, {{"le", mode.le}});
  return consignes;
}

}  // namespace copilote
