#include "copilote/direct/lignes.hpp"

#include <fmt/format.h>

#include <chrono>

#include "copilote/journal/grammaire.hpp"
#include "socle/texte.hpp"

namespace copilote {

socle::Duree duree(double secondes) {
  return std::chrono::duration_cast<socle::Duree>(std::chrono::duration<double>(secondes));
}

std::string heure_locale() {
  const socle::DateLocale d = socle::date_locale(socle::Horloge::date());
  return fmt::format("{:02}:{:02}:{:02}", d.heure, d.minute, d.seconde);
}

std::string ligne_fiche(std::string_view heure, std::string_view question, double score,
                        std::string_view reponse) {
  return fmt::format("[{}] Fiche préparée « {} » (ressemblance {}) : {}", heure, question,
                     socle::repr_flottant(score), sur_une_ligne(reponse));
}

std::string ligne_document(std::string_view heure, std::string_view document,
                           std::string_view texte) {
  return fmt::format("[{}] Dans tes documents « {} » : {}", heure, document, sur_une_ligne(texte));
}

}  // namespace copilote
