#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "socle/horloge.hpp"

/// The names of exchange journals and of the files beside them. Nothing here looks at the disk.
namespace copilote {

/// The local date and time at which an exchange's journal path was chosen, from its name.
struct Identifiant {
  int annee = 0;
  int mois = 0;
  int jour = 0;
  int heure = 0;
  int minute = 0;
  int seconde = 0;  ///< 0 when the name has no seconds
};

/// The identifier that `texte` spells, or none.
std::optional<Identifiant> lire_identifiant(std::string_view texte);

/// The journal path of an exchange begun at `quand`, in the journal folder: named after that
/// second or, when `pris` holds that path taken, after the first later second whose path is
/// free, so that two exchanges begun in the same second never share a journal.
std::filesystem::path nouveau_journal(
    socle::Date quand, const std::function<bool(const std::filesystem::path&)>& pris);
/// The journal of an identifier received from outside. Throws std::invalid_argument, whose
/// message is the identifier, for any other text, so that no path outside the journal folder
/// can be formed.
std::filesystem::path fichier_echange(std::string_view identifiant);

std::filesystem::path fichier_debrief(const std::filesystem::path& journal);
/// The debrief's readable report, in Markdown.
std::filesystem::path fichier_debrief_lisible(const std::filesystem::path& journal);
std::filesystem::path fichier_compte_rendu(const std::filesystem::path& journal);

}  // namespace copilote
