#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace copilote {

/// Embedding rows of 32-bit floats, row-major. Once normalised, each row has unit length and
/// its product with a unit query vector is their cosine.
struct Matrice {
  std::vector<float> valeurs;
  std::size_t lignes = 0;
  std::size_t colonnes = 0;

  bool vide() const { return lignes == 0; }
  std::span<const float> ligne(std::size_t i) const {
    return {valeurs.data() + i * colonnes, colonnes};
  }
  /// Divides each row by its Euclidean norm; a zero row stays zero.
  void normaliser();
  /// The product of every row with `v`, one cosine per row.
  std::vector<double> produit(std::span<const float> v) const;
};

}  // namespace copilote
