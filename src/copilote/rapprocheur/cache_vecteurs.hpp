#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "copilote/rapprocheur/matrice.hpp"
#include "copilote/rapprocheur/modele_sens.hpp"

namespace copilote {

/// The unit embedding rows of `phrases` (not empty), from "types-<key>.npy" of `cache` when
/// the same model embedded the same texts in the same order before; else computed, written
/// there whole, every older "types-*.npy" removed. A file that cannot be read, or that holds
/// another number of rows, counts as absent; so does one that vanishes meanwhile. A cache that
/// cannot be written or an old file that cannot be removed (a full disk, a locked file) is
/// printed on standard error, and the rows are given all the same.
Matrice vecteurs_en_cache(const ModeleSens& modele, const std::vector<std::string>& phrases,
                          const std::filesystem::path& cache);

/// The files of `cache` named `prefixe`…`suffixe`; none when it cannot be listed.
std::vector<std::filesystem::path> fichiers_du_cache(const std::filesystem::path& cache,
                                                     std::string_view prefixe,
                                                     std::string_view suffixe);
/// Removes these files; each that stays is printed on standard error.
void supprimer_du_cache(const std::vector<std::filesystem::path>& fichiers);
/// Prints on standard error a French sentence about a cache file of the matcher that could not
/// be read, written or removed; the matcher goes on without it.
void signaler_cache(std::string_view phrase);

/// The first 16 hexadecimal digits of the SHA-1 of `texte`'s UTF-8 bytes.
std::string empreinte_courte(const std::string& texte);

/// A float32 matrix in NumPy's array file format, and back; `lire_npy` gives an empty matrix
/// for anything else.
std::string ecrire_npy(const Matrice& matrice);
Matrice lire_npy(std::string_view octets);

}  // namespace copilote
