#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "socle/motif.hpp"

namespace copilote {

/// One piece of what the other party said.
struct DemandeQuestion {
  std::string demande;
  bool est = false;       ///< a request (a question or a demand), as the analysis marks it
  bool question = false;  ///< a request that is a real question
};

/// A piece that opens with an indirect-question word («si », «ce que», «quand »…).
const socle::Motif& motif_question_indirecte();

/// The pieces of every sentence of `texte`, in order. A later request piece that opens with an
/// indirect-question word is a question when its sentence opens with a real question
/// («Vous livrez à Lyon ? si oui quel délai»).
std::vector<DemandeQuestion> demandes_questions(std::string_view texte);

}  // namespace copilote
