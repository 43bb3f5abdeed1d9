#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "socle/motif.hpp"

namespace copilote {

/// What the starter documents leave in unfinished content; such content is ignored.
inline constexpr std::string_view A_REMPLIR = "[À remplir]";

/// "mots-clés : …", the keywords line of a prepared answer.
const socle::Motif& motif_mots_cles_fiche();
/// "« question » answer", a question line of a card.
const socle::Motif& motif_ligne_question();
/// "Heading : answer", a line of a card.
const socle::Motif& motif_ligne_rubrique();
/// Markdown bold marks.
const socle::Motif& motif_gras();
/// "#### « question »", the heading of an interview-grid question.
const socle::Motif& motif_grille();

/// Grid field label to field key.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> CHAMPS_GRILLE{{
    {"ce qu'on cherche", "cherche"},
    {"bon signe", "bon"},
    {"signal d'alerte", "alerte"},
    {"relance", "relance"},
}};

/// The intents a question may share with a prepared answer, in order.
struct Intention {
  std::string_view cle;
  const socle::Motif& motif;
};
const std::array<Intention, 5>& intentions();

}  // namespace copilote
