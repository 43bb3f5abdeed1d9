#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "copilote/textes.hpp"

namespace copilote {

/// A fixed AI task on the exchange so far: its title, as shown and journaled, and what the AI
/// is asked to produce from the transcript.
struct Recette {
  std::string_view cle;
  std::string_view titre;
  std::string_view consigne;
};

/// The recipes, in the order the page offers them.
inline const std::array<Recette, 6> RECETTES{{
    {"rate", "Ce que tu as peut-être raté", textes::RECETTE_RATE},
    {"resume", "Résumé de l'échange",
     "Résume ce qui s'est dit jusqu'ici en 3 à 5 puces courtes : les informations importantes, "
     "les chiffres, ce qu'on attend de l'utilisateur."},
    {"actions", "Actions à faire",
     "Liste les actions concrètes que l'utilisateur doit faire après cet échange, avec "
     "l'échéance si elle a été dite. 2 à 6 puces courtes."},
    {"mail", "Mail de suivi", textes::RECETTE_MAIL},
    {"questions", "Questions à poser",
     "Propose 3 questions pertinentes que l'utilisateur peut poser maintenant à son "
     "interlocuteur, d'après ce qui s'est dit : une par ligne, à l'oral."},
    {"coach", "Coaching",
     "Dis à l'utilisateur comment il s'en sort jusqu'ici : 2 points forts et 2 choses à corriger "
     "tout de suite, une phrase concrète chacun."},
}};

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
