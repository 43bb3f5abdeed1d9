#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace socle {

/// The one way a UTF-8 text becomes a path, whatever the system's own encoding.
std::filesystem::path chemin(std::string_view utf8);
/// The path as UTF-8.
std::string texte_du_chemin(const std::filesystem::path& chemin);

/// A file that cannot be read or written; the message is French and names the file.
/// The faces turn it into OSError.
struct ErreurFichier : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// A file that is not there; the faces turn it into FileNotFoundError.
struct ErreurFichierAbsent : ErreurFichier {
  using ErreurFichier::ErreurFichier;
};

/// What a file operation was doing when it failed.
enum class Operation { creer, ouvrir, lire, ecrire, renommer, supprimer, copier, deplacer };

/// Why a file operation failed, in French, for the user: «accès refusé», «le disque est plein»…
/// (never the system's own message, which is English).
std::string cause_en_francais(std::error_code erreur);

/// The one sentence for a failed file operation: `quoi`, a masculine noun group such as «Le
/// dossier de données», then the path, the operation and the cause, e.g. «Le fichier « … » ne
/// peut pas être écrit : le disque est plein.»
std::string echec_de_fichier(std::string_view quoi, const std::filesystem::path& chemin,
                             Operation operation, std::error_code erreur);

/// The file's bytes. Throws ErreurFichierAbsent when there is none, ErreurFichier when it
/// cannot be opened or read (a folder included).
std::string lire_octets(const std::filesystem::path& fichier);
/// The file as text, leniently: bytes that are not UTF-8 become U+FFFD, CR LF and CR become
/// LF, a byte-order mark stays as U+FEFF. Fails only as `lire_octets` does.
std::string lire_texte(const std::filesystem::path& fichier);
/// Replaces the file whole: the content is written beside it and renamed over it, so that a
/// reader sees the old file or the new one, never half of one. Creates missing parent folders.
void remplacer_fichier(const std::filesystem::path& fichier, std::string_view contenu);
/// Removes the copies that a `remplacer_fichier` of `fichier` cut short (a kill) left beside
/// it. Only for a file that one process writes, before it writes it.
void retirer_les_provisoires(const std::filesystem::path& fichier);
/// Appends `contenu` whole or not at all: when the writing fails (a full disk), the file is
/// brought back to what it held, and a file that this call created is removed. The error names
/// the file as `quoi` (a masculine noun group, as for `echec_de_fichier`).
void ajouter_au_fichier(const std::filesystem::path& fichier, std::string_view contenu,
                        std::string_view quoi = "Le fichier");
/// `texte` with the system's line ends, as a file opened in text mode writes it: CR LF on
/// Windows, unchanged elsewhere.
std::string fins_de_ligne_du_systeme(std::string texte);

/// Whether anything takes that name, a dangling link included; false when it cannot be told.
bool nom_pris(const std::filesystem::path& chemin);

}  // namespace socle
