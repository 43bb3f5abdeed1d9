#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "socle/motif.hpp"

namespace analyse {

/// One piece of what the other party said, cleaned of spoken openers.
struct Demande {
  std::string texte;
  bool est = false;  ///< a request or a question, not a plain statement
};

/// "(?<=[.?!…])\s+": the white space after a sentence's final punctuation.
const socle::Motif& fin_de_phrase();

/// Every piece of every sentence of `texte`, in order, with its request mark. Never throws.
std::vector<Demande> demandes(std::string_view texte);
/// The texts of the request pieces that have at least three words.
std::vector<std::string> questions(std::string_view texte);

}  // namespace analyse
