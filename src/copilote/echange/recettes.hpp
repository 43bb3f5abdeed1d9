#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace copilote {

/// A word by which the user may ask for a recipe, to the recipe's key.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 11> SYNONYMES_RECETTES{{
    {"raté", "rate"},
    {"rater", "rate"},
    {"manque", "rate"},
    {"résumé", "resume"},
    {"resumer", "resume"},
    {"résumer", "resume"},
    {"action", "actions"},
    {"question", "questions"},
    {"email", "mail"},
    {"e-mail", "mail"},
    {"coaching", "coach"},
}};

}  // namespace copilote
