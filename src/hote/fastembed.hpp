#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hote/python.hpp"

/// The sentence-embedding models of `fastembed`. The package is looked up at each call, so that
/// one replaced in `sys.modules` is the one used. Failures cross as ErreurPython.
namespace hote::fastembed {

/// `fastembed.TextEmbedding`, the class that `charger` would build now.
Objet classe();
/// `classe()(nom)`, with `cache_dir=str(dossier)` when a folder is given.
Objet charger(const Objet& classe, std::string_view nom,
              const std::optional<std::filesystem::path>& dossier);

/// Row-major 32-bit vectors, one row per text.
struct Vecteurs {
  std::vector<float> valeurs;
  std::size_t lignes = 0;
  std::size_t colonnes = 0;
};

/// `modele.embed(textes)`, every vector it yields, in order. The GIL is held only for the
/// interpreter's share of the work: the library releases it while the model runs, so that
/// several threads embed at once.
Vecteurs plonger(const Objet& modele, const std::vector<std::string>& textes);

}  // namespace hote::fastembed
