/*
 * Builds each shared pattern once, at the first call, as a function-local static, and hands out
 * references that stay valid until the program ends. The intent table refers to its patterns
 * instead of copying them.
 */
#include "copilote/fiches/motifs.hpp"

#include <string>

#include "copilote/textes.hpp"

namespace copilote {
namespace {

constexpr socle::Drapeaux SANS_CASSE{.sans_casse = true};

}  // namespace

const socle::Motif& motif_mots_cles_fiche() {
  static const socle::Motif motif(R"(^mots[- ]cl[ée]s\s*:\s*(.+)$)", SANS_CASSE);
  return motif;
}

const socle::Motif& motif_ligne_question() {
  // In "« Pourquoi ? » Parce que" the groups are "Pourquoi ?" and "Parce que"; a line that ends at
  // the closing mark does not match.
  static const socle::Motif motif(R"(^«\s*(.+?)\s*»\s*(.+)$)");
  return motif;
}

const socle::Motif& motif_ligne_rubrique() {
  // A heading has 2 to 41 characters and begins with a capital, and the colon needs a space on
  // both sides, so "Note: x" is refused.
  static const socle::Motif motif(R"(^([A-ZÀ-Ý][^:«»]{1,40}) : (.+)$)");
  return motif;
}

const socle::Motif& motif_gras() {
  static const socle::Motif motif(R"(\*\*|__)");
  return motif;
}

const socle::Motif& motif_grille() {
  static const socle::Motif motif(R"(^####\s+«?\s*(.+?)\s*»?\s*$)");
  return motif;
}

const std::array<Intention, 5>& intentions() {
  static const socle::Motif presentation(textes::INTENTION_PRESENTATION, SANS_CASSE);
  static const socle::Motif forces(R"((tes|vos) (forces|qualit[ée]s|points forts))", SANS_CASSE);
  static const socle::Motif faiblesses(R"(faiblesse|d[ée]faut|axes? d.am[ée]lioration)",
                                       SANS_CASSE);
  static const socle::Motif salaire(R"(salaire|pr[ée]tentions?|r[ée]mun[ée]ration)", SANS_CASSE);
  // « changer d'entreprise » is as much a departure as « changer de poste ».
  static const socle::Motif depart(
      R"(\bquitter\b|(?<!à )\bpartir\b(?! de\b)|pourquoi (tu |vous )?(pars|partez|quittes|quittez)\b|)"
      R"(changer (?:de (poste|bo[iî]te|job|travail|entreprise)|d['’]entreprise))",
      SANS_CASSE);
  // Intention holds a reference, so the patterns above must be static as well.
  static const std::array<Intention, 5> toutes{{{"presentation", presentation},
                                                {"forces", forces},
                                                {"faiblesses", faiblesses},
                                                {"salaire", salaire},
                                                {"depart", depart}}};
  return toutes;
}

}  // namespace copilote
