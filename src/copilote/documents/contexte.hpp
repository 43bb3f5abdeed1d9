#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace copilote {

/// The largest knowledge text, in characters, that the AI instructions carry whole: the
/// whole number in TAVELUNE_LIMITE_CONTEXTE when it holds one, else the engine in use's entry
/// of LIMITE_CONTEXTE. A value that is no whole number is ignored. Read at every call.
std::int64_t limite_contexte();
/// Whether the knowledge text, counted in characters, is longer than the limit.
bool contexte_trop_gros(std::string_view contexte);

/// The documents outline of a knowledge text: the preface, then one line per document
/// ("- " and its name) and per heading (four spaces and its text), headings stopping once the
/// outline holds 400 lines.
std::string sommaire_des_documents(std::string_view contexte);

}  // namespace copilote
