#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "copilote/textes.hpp"

namespace copilote {

/// The four uses of the application, each with its own knowledge folder and instructions.
struct Mode {
  std::string_view cle;
  std::string_view consignes;      ///< the AI instruction template ({contexte}, {style})
  std::string_view connaissances;  ///< default knowledge folder, relative to the data folder
  std::string_view titre;
  std::string_view usage;             ///< short label beside meetings and in the call alert
  std::string_view nom;               ///< the other party's label in journal lines
  std::string_view le;                ///< the other party with its article
  std::string_view du;                ///< … with « de » joined to the article
  std::optional<int> pause_demandes;  ///< seconds between two « À demander », if the mode sets it
  std::string_view echauffement;      ///< the warm-up question of the AI session
};

// Not constexpr: the instruction templates are compiled-in texts of another unit, whose
// values are fixed before any dynamic initialisation runs.
inline const std::array<Mode, 4> MODES{{
    {"commercial", textes::CONSIGNES_COMMERCIAL, "connaissances/commercial", "Appel commercial",
     "Vente", "Client", "le client", "du client", std::nullopt,
     "Pouvez-vous me présenter votre offre en deux mots ?"},
    {"entretien", textes::CONSIGNES_ENTRETIEN, "connaissances/entretien", "Entretien", "Entretien",
     "Recruteur", "le recruteur", "du recruteur", std::nullopt,
     "Pouvez-vous vous présenter en quelques mots ?"},
    {"recrutement", textes::CONSIGNES_RECRUTEMENT, "connaissances/recrutement",
     "Entretien de recrutement", "Recrutement", "Candidat", "le candidat", "du candidat", 30,
     "Quelles sont les missions au quotidien ?"},
    {"reunion", textes::CONSIGNES_REUNION, "connaissances/reunion", "Réunion", "Réunion",
     "Interlocuteur", "l'interlocuteur", "de l'interlocuteur", 600,
     "Tu peux nous rappeler où en est le projet ?"},
}};

/// The mode of that key, or none.
const Mode* mode(std::string_view cle);

}  // namespace copilote
