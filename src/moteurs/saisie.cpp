/*
 * Checks a pasted key or address and words the fault for the user. The two defaut functions run
 * their tests in a fixed order and return the message of the first that fails, or nothing. The two
 * verifier functions turn that message into an ErreurSaisie, for callers that prefer an exception.
 * No state is kept.
 */
#include "moteurs/saisie.hpp"

#include <algorithm>

#include "socle/texte.hpp"

namespace moteurs {
namespace {

// Provider keys are under 200 characters; anything far longer is a page pasted by mistake.
constexpr std::size_t CLE_MAX = 1000;
constexpr std::size_t ADRESSE_MAX = 2000;

bool controle(char c) {
  // Where char is signed, a byte such as 0xC3 is negative and would pass for a control character
  // without this cast.
  const auto octet = static_cast<unsigned char>(c);
  return octet < 0x20 || octet == 0x7F;
}

bool hors_ascii(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::optional<std::string> defaut_de_cle(std::string_view cle) {
  // Tested before controle, which also matches both line breaks and would give the less precise
  // message.
  if (cle.find_first_of("\r\n") != std::string_view::npos)
    return "La clé contient un retour à la ligne : colle-la sur une seule ligne.";
  if (std::ranges::any_of(cle, controle))
    return "La clé contient un caractère invisible : recopie-la depuis la page de ton fournisseur.";
  if (std::ranges::any_of(cle, hors_ascii))
    return "La clé contient un caractère accentué ou spécial, qu'aucune clé ne contient : "
           "recopie-la depuis la page de ton fournisseur.";
  if (socle::longueur(cle) > CLE_MAX)
    return "La clé est bien trop longue (plus de 1 000 caractères) : ce n'est pas une clé, "
           "recopie-la depuis la page de ton fournisseur.";
  return std::nullopt;
}

std::optional<std::string> defaut_d_adresse(std::string_view url) {
  if (std::ranges::any_of(url, controle))
    return "L'adresse contient un retour à la ligne ou un caractère invisible : vérifie "
           "l'adresse de l'API.";
  if (socle::longueur(url) > ADRESSE_MAX)
    return "L'adresse est bien trop longue : vérifie l'adresse de l'API.";
  std::string debut(url.substr(0, 8));
  for (char& c : debut)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (!debut.starts_with("http://") && !debut.starts_with("https://"))
    return "L'adresse doit commencer par https:// (ou http:// pour une IA sur cet ordinateur) : "
           "vérifie l'adresse de l'API.";
  return std::nullopt;
}

void verifier_cle(std::string_view cle) {
  if (auto defaut = defaut_de_cle(cle)) throw ErreurSaisie(*defaut);
}

void verifier_adresse(std::string_view url) {
  if (auto defaut = defaut_d_adresse(url)) throw ErreurSaisie(*defaut);
}

}  // namespace moteurs
