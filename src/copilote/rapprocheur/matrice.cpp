#include "copilote/rapprocheur/matrice.hpp"

#include <cmath>
#include <stdexcept>

namespace copilote {
namespace {

// Eight independent sums let the compiler keep them in one vector register.
float scalaire(const float* a, const float* b, std::size_t n) {
  float sommes[8] = {};
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (std::size_t j = 0; j < 8; ++j) sommes[j] += a[i + j] * b[i + j];
  float reste = 0;
  for (; i < n; ++i) reste += a[i] * b[i];
  return ((sommes[0] + sommes[1]) + (sommes[2] + sommes[3])) +
         ((sommes[4] + sommes[5]) + (sommes[6] + sommes[7])) + reste;
}

}  // namespace

void Matrice::normaliser() {
  for (std::size_t i = 0; i < lignes; ++i) {
    float* debut = valeurs.data() + i * colonnes;
    double carres = 0;
    for (std::size_t j = 0; j < colonnes; ++j) carres += double(debut[j]) * double(debut[j]);
    const auto norme = static_cast<float>(std::sqrt(carres));
    if (norme == 0) continue;
    for (std::size_t j = 0; j < colonnes; ++j) debut[j] /= norme;
  }
}

std::vector<double> Matrice::produit(std::span<const float> v) const {
  if (lignes > 0 && v.size() != colonnes)
    throw std::invalid_argument("vecteur de requête d'une autre taille que l'index");
  std::vector<double> cosinus(lignes);
  for (std::size_t i = 0; i < lignes; ++i)
    cosinus[i] = scalaire(valeurs.data() + i * colonnes, v.data(), colonnes);
  return cosinus;
}

}  // namespace copilote
