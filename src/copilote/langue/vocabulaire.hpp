#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace copilote {

/// The proper names, acronyms and reference codes of a documents text that speech recognition
/// should know, the most useful first, joined by ", ". A capitalised word counts only when the
/// text also writes it so inside a sentence: not at the start of a line or a sentence, nor in
/// a label, a table header or a cell that a semicolon opens. Names from the labels
/// that open lines and code series («REF-» for eleven codes or more that share a prefix) come
/// first, names from table headers last, the most frequent first within each group. At most
/// `nombre` terms; a term never holds ", ".
std::string vocabulaire_des_documents(std::string_view texte, std::size_t nombre = 40);

}  // namespace copilote
