#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// How much of a prepared answer the user said, after a training call.
namespace copilote {

/// The points of a prepared answer: its first 5 keywords when it has some, else its first 4
/// sentences of three words or more.
std::vector<std::string> points_de_reponse(std::string_view reponse,
                                           const std::vector<std::string>& mots_cles = {});
/// Whether the user's words `dit` cover `point`: they share at least a third (and at least one)
/// of the six-character beginnings of the point's words of four characters or more that are
/// not stop words.
bool point_repris(std::string_view point, std::string_view dit);
/// `texte` cut to at most `n` characters at a space, with "…" when it was longer. A negative
/// `n` counts from the end, as a slice does.
std::string court(std::string_view texte, std::int64_t n = 60);

}  // namespace copilote
