#pragma once

#include <string>
#include <string_view>
#include <vector>

/// What a recogniser's raw text goes through before anyone sees it.
namespace copilote::parole {

struct Contexte {
  std::string_view vocabulaire;  ///< the recogniser's prompt, and its announced code prefixes
  const std::vector<std::string>& noms;
  const std::vector<std::string>& stricts;
  bool whisper = true;  ///< only Whisper echoes its prompt back
};

/// The cleaned transcript, empty when nothing usable was heard: subtitle credits, a text with
/// neither a letter nor a number of two digits, a flood of acronyms, an echo of the prompt.
/// Code prefixes that the vocabulary announces ("REF-") are joined to their number, and the
/// expected names corrected.
std::string nettoyer(std::string_view brut, const Contexte& contexte);

/// Whether the text is mostly the words of the recogniser's prompt: at least 4 content words,
/// three quarters of them words of `vocabulaire`.
bool echo_de_l_amorce(std::string_view texte, std::string_view vocabulaire);

}  // namespace copilote::parole
