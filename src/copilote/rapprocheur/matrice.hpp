#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace copilote {

/// Embedding rows of 32-bit floats, row-major. Once normalised, each row has unit length and
/// its product with a unit query vector is their cosine.
///
/// Normalising also keeps an 8-bit copy of the rows, a quarter of their size. A search over
/// thousands of rows is bound by reading them from memory, since the sentence model's run has
/// just evicted them from the caches: it reads the copy to bound every cosine, then computes
/// exactly only the rows whose cosine may matter.
struct Matrice {
  std::vector<float> valeurs;
  std::size_t lignes = 0;
  std::size_t colonnes = 0;

  bool vide() const { return lignes == 0; }
  std::span<const float> ligne(std::size_t i) const {
    return {valeurs.data() + i * colonnes, colonnes};
  }
  /// Divides each row by its Euclidean norm (a zero row stays zero) and makes the 8-bit copy.
  void normaliser();
  /// The product of every row with `v`, one cosine per row.
  std::vector<double> produit(std::span<const float> v) const;
  /// The exact product of one row with `v`, as `produit` gives it.
  double cosinus(std::size_t i, std::span<const float> v) const;

  /// For each row, bounds of its product with `v`: bas[i] <= cosinus(i, v) <= haut[i].
  struct Encadrement {
    std::vector<double> bas, haut;
  };
  Encadrement encadrer(std::span<const float> v) const;

 private:
  void verifier(std::span<const float> v) const;

  // The 8-bit copy: row i is echelles[i] * its codes plus a remainder; the Euclidean norms of
  // its codes and of that remainder bound the error of a product computed from the copy.
  std::vector<std::int8_t> resume_;
  std::vector<float> echelles_;
  std::vector<double> normes_codes_;
  std::vector<double> normes_restes_;
};

}  // namespace copilote
