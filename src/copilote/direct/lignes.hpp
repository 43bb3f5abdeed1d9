#pragma once

// The journal lines of what the live road shows, and its readings of the clock.
#include <string>
#include <string_view>

#include "socle/horloge.hpp"

namespace copilote {

/// `secondes` as a duration of the project's clock.
socle::Duree duree(double secondes);
/// The local time of day as "HH:MM:SS".
std::string heure_locale();

/// "[heure] Fiche préparée « question » (ressemblance 0.8) : réponse", on one line.
std::string ligne_fiche(std::string_view heure, std::string_view question, double score,
                        std::string_view reponse);
/// "[heure] Dans tes documents « document » : texte", on one line.
std::string ligne_document(std::string_view heure, std::string_view document,
                           std::string_view texte);

}  // namespace copilote
