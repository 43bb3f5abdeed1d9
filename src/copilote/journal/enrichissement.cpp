/*
 * Matches notes with AI proposals by the similarity of their flattened texts, then copies over the
 * additions of the proposal chosen. The matching is greedy: notes are served in order from a
 * shrinking list, so an earlier note can take a proposal that a later one resembles more. A note
 * left without a match is still returned, with an empty list.
 */
#include "copilote/journal/enrichissement.hpp"

#include <string>
#include <vector>

#include "copilote/journal/valeurs.hpp"
#include "copilote/langue/formes.hpp"
#include "socle/ressemblance.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

// Inclusive: a similarity of exactly 0.75 is accepted.
constexpr double SEUIL = 0.75;
constexpr std::size_t AJOUTS_RETENUS = 3;

// Blank additions do not use up the limit: " ", "a", "b", "c", "d" gives "a", "b", "c".
socle::Json ajouts_de(const socle::Json& proposee) {
  socle::Json ajouts = socle::Json::array();
  for (const socle::Json& ajout : liste_de(champ_de(proposee, "ajouts"))) {
    const std::string texte = texte_de_valeur(ajout);
    const std::string_view propre = socle::rogner(texte);
    if (propre.empty()) continue;
    ajouts.push_back(std::string(propre));
    if (ajouts.size() == AJOUTS_RETENUS) break;
  }
  return ajouts;
}

}  // namespace

socle::Json notes_enrichies(const socle::Json& notes, const socle::Json& proposees) {
  struct Restante {
    const socle::Json* proposee;
    std::u32string plat;
  };
  // Each flat form is computed once here, then compared with note after note.
  std::vector<Restante> restantes;
  for (const socle::Json& proposee : liste_de(proposees))
    if (proposee.is_object())
      restantes.push_back({&proposee, plat_u32(texte_de_valeur(champ_de(proposee, "note")))});

  socle::Json enrichies = socle::Json::array();
  for (const socle::Json& note : liste_de(notes)) {
    const std::string texte = texte_de_valeur(note);
    // The note is difflib's second text: its popular characters are the ones set aside.
    const socle::Reference reference(plat_u32(texte));
    auto meilleure = restantes.end();
    // Below any ratio, so that the first proposal becomes the best even at 0; the strict
    // comparison then keeps the earliest of equals.
    double meilleur = -1.0;
    for (auto r = restantes.begin(); r != restantes.end(); ++r) {
      const double ressemblance = reference.ratio(r->plat);
      if (ressemblance > meilleur) {
        meilleur = ressemblance;
        meilleure = r;
      }
    }
    socle::Json ajouts = socle::Json::array();
    // The end test must come first, as nothing can be read through that iterator. A best proposal
    // under the threshold stays available to later notes.
    if (meilleure != restantes.end() && !meilleure->proposee->empty() && meilleur >= SEUIL) {
      ajouts = ajouts_de(*meilleure->proposee);
      // Erased only once its additions are copied; the others keep their order, on which ties
      // depend.
      restantes.erase(meilleure);
    }
    socle::Json enrichie = socle::Json::object();
    enrichie["note"] = note.is_string() ? note : socle::Json(texte);
    enrichie["ajouts"] = std::move(ajouts);
    enrichies.push_back(std::move(enrichie));
  }
  return enrichies;
}

}  // namespace copilote
