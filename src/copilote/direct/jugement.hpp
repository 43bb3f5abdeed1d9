#pragma once

#include <optional>
#include <string>
#include <string_view>

// How an AI answer is read: what its first words say of it, and what is left to show of an
// answer judged whole.
namespace copilote {

/// Characters that the start of an answer must reach, after its bullets, to be judged.
inline constexpr std::size_t LONGUEUR_DEBUT = 14;

enum class Debut {
  incomplet,  ///< too short to judge yet
  rien,       ///< the answer says there is nothing to answer: the rest is discarded
  entiere,    ///< held to its end: a question to ask, a politeness, a possible « rien »
  directe,    ///< shown as it comes
};
Debut juger_debut(std::string_view recu);

/// The AI's « nothing to say »: once the leading marks are gone, RIEN in capitals, or rien in
/// any case followed by nothing but punctuation and blanks (« Rien ne vous engage » is an answer).
bool est_rien(std::string_view texte);

/// The number of characters of the « À DEMANDER : » opening of `texte`, if it has one.
std::optional<std::size_t> prefixe_demande(std::string_view texte);

struct Jugement {
  std::optional<std::string> texte;  ///< what to show; none to show nothing
  std::string titre;
};
/// An answer read whole. `derniere_a_demander` (seconds since the epoch) is when the last
/// question to ask was accepted; it becomes `maintenant` when this one is.
Jugement juger(std::string_view texte, const std::string& titre, double pause_demandes,
               double& derniere_a_demander, double maintenant);

}  // namespace copilote
