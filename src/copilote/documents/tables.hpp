#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace copilote {

/// How the AI is told to address the other party, by the setting `registre`.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> REGISTRES{{
    {"auto",
     "Reprends le registre de l'interlocuteur : s'il tutoie (« tu », « on peut se tutoyer »), "
     "tutoie ; sinon vouvoie."},
    {"vous", "Vouvoie toujours l'interlocuteur, même s'il te tutoie."},
    {"tu", "Tutoie toujours l'interlocuteur, même s'il te vouvoie : c'est l'usage dans ce milieu."},
}};

/// The largest documents text, in characters, that goes whole into the AI instructions, by
/// engine key; an engine that the table lacks gets LIMITE_CONTEXTE_AUTRE.
inline constexpr std::array<std::pair<std::string_view, int>, 3> LIMITE_CONTEXTE{{
    {"claude_code", 300000},
    {"api", 300000},
    {"compatible", 40000},
}};
inline constexpr int LIMITE_CONTEXTE_AUTRE = 40000;

inline constexpr std::array<std::string_view, 6> EXTENSIONS_DOCUMENTS{".md",   ".txt",  ".pdf",
                                                                      ".docx", ".xlsx", ".pptx"};

/// File-name prefix to the name under which a document is shown, first match wins.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 9> NOMS_DOCUMENTS{{
    {"prepa", "Préparation"},
    {"cv", "CV"},
    {"curriculum", "CV"},
    {"offre", "Fiche de poste"},
    {"fiche-de-poste", "Fiche de poste"},
    {"fiche-poste", "Fiche de poste"},
    {"fiche_poste", "Fiche de poste"},
    {"contexte", "Mes infos"},
    {"reponses-apprises", "Apprises"},
}};

}  // namespace copilote
