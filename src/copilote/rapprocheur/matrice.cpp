/*
 * Computes the cosines between embedding rows and a query, either exactly or as cheap lower and
 * upper bounds. normaliser must run once the values are in place: it scales the rows to unit
 * length, then derives the 8-bit copy that encadrer reads. Changing the values afterwards leaves
 * that copy out of step, and the bounds no longer hold. Without a copy, encadrer falls back on the
 * exact products.
 */
#include "copilote/rapprocheur/matrice.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace copilote {
namespace {

// Eight independent sums let the compiler keep them in one vector register.
float scalaire(const float* a, const float* b, std::size_t n) {
  float sommes[8] = {};
  std::size_t i = 0;
  // Whole blocks of eight go to the eight sums and what is left to reste: for n = 20, two blocks,
  // then 4 values.
  for (; i + 8 <= n; i += 8)
    for (std::size_t j = 0; j < 8; ++j) sommes[j] += a[i + j] * b[i + j];
  float reste = 0;
  for (; i < n; ++i) reste += a[i] * b[i];
  return ((sommes[0] + sommes[1]) + (sommes[2] + sommes[3])) +
         ((sommes[4] + sommes[5]) + (sommes[6] + sommes[7])) + reste;
}

// The sum must fit 32 bits: a term is at most 127 * 32767 = 4161409, and 512 of them make
// 2130641408, just below the limit of 2147483647.
std::int32_t scalaire_entier(const std::int8_t* a, const std::int16_t* b, std::size_t n) {
  std::int32_t somme = 0;
  for (std::size_t j = 0; j < n; ++j) somme += std::int32_t{a[j]} * std::int32_t{b[j]};
  return somme;
}

constexpr int CODE_LIGNE = 127;
constexpr int CODE_REQUETE = 32767;
// Beyond this width, a row's integer product could overflow 32 bits.
constexpr std::size_t COLONNES_RESUMEES = 512;
// Covers the rounding of the float computations, a thousand times over.
constexpr double MARGE_ARRONDIS = 1e-4;

float plus_grand_absolu(std::span<const float> valeurs) {
  float m = 0;
  for (float x : valeurs) m = std::max(m, std::fabs(x));
  return m;
}

}  // namespace

void Matrice::normaliser() {
  for (std::size_t i = 0; i < lignes; ++i) {
    float* debut = valeurs.data() + i * colonnes;
    double carres = 0;
    for (std::size_t j = 0; j < colonnes; ++j) carres += double(debut[j]) * double(debut[j]);
    const auto norme = static_cast<float>(std::sqrt(carres));
    // A zero row has no direction; dividing it would fill it with NaN.
    if (norme == 0) continue;
    for (std::size_t j = 0; j < colonnes; ++j) debut[j] /= norme;
  }
  // Emptied before the width test, so that a matrix too wide for a copy does not keep an earlier
  // one; encadrer recognises the missing copy by the size of echelles_.
  resume_.clear();
  echelles_.clear();
  normes_codes_.clear();
  normes_restes_.clear();
  if (colonnes > COLONNES_RESUMEES) return;
  resume_.resize(lignes * colonnes);
  echelles_.resize(lignes);
  normes_codes_.resize(lignes);
  normes_restes_.resize(lignes);
  for (std::size_t i = 0; i < lignes; ++i) {
    const std::span<const float> rangee = ligne(i);
    // The row's largest value maps to 127 or -127. With a largest value of 0.5, the step is about
    // 0.00394, and 0.2 gives 50.8, stored as 51; the small difference goes into the remainder's
    // norm.
    const float echelle = plus_grand_absolu(rangee) / CODE_LIGNE;
    echelles_[i] = echelle;
    double codes = 0, restes = 0;
    for (std::size_t j = 0; j < colonnes; ++j) {
      const auto code = echelle == 0 ? std::int8_t{0}
                                     : static_cast<std::int8_t>(std::lround(rangee[j] / echelle));
      resume_[i * colonnes + j] = code;
      codes += double(code) * code;
      const double reste = double(rangee[j]) - double(echelle) * code;
      restes += reste * reste;
    }
    normes_codes_[i] = std::sqrt(codes);
    normes_restes_[i] = std::sqrt(restes);
  }
}

// An empty matrix accepts a query of any size, since no row will be read.
void Matrice::verifier(std::span<const float> v) const {
  if (lignes > 0 && v.size() != colonnes)
    throw std::invalid_argument("vecteur de requête d'une autre taille que l'index");
}

std::vector<double> Matrice::produit(std::span<const float> v) const {
  verifier(v);
  std::vector<double> cosinus(lignes);
  for (std::size_t i = 0; i < lignes; ++i)
    cosinus[i] = scalaire(valeurs.data() + i * colonnes, v.data(), colonnes);
  return cosinus;
}

double Matrice::cosinus(std::size_t i, std::span<const float> v) const {
  return scalaire(valeurs.data() + i * colonnes, v.data(), colonnes);
}

Matrice::Encadrement Matrice::encadrer(std::span<const float> v) const {
  verifier(v);
  Encadrement e;
  if (echelles_.size() != lignes || lignes == 0) {
    e.bas = produit(v);
    e.haut = e.bas;
    return e;
  }
  // Row x = s·q + d and query v = t·u + w, so x·v - s·t·(q·u) = s·(q·w) + d·v, which is
  // within s·|q|·|w| + |d|·|v| (Cauchy-Schwarz, Euclidean norms).
  const double echelle_requete = double(plus_grand_absolu(v)) / CODE_REQUETE;
  // The query is coded on 16 bits, far finer than the rows, so most of the margin comes from the
  // rows' remainders. A zero query keeps zero codes, and its bounds are just the rounding margin
  // around 0.
  std::vector<std::int16_t> codes(colonnes, 0);
  double carres = 0, restes = 0;
  for (std::size_t j = 0; j < colonnes; ++j) {
    if (echelle_requete > 0)
      codes[j] = static_cast<std::int16_t>(std::lround(double(v[j]) / echelle_requete));
    const double reste = double(v[j]) - echelle_requete * codes[j];
    carres += double(v[j]) * v[j];
    restes += reste * reste;
  }
  const double norme = std::sqrt(carres), norme_reste = std::sqrt(restes);
  e.bas.resize(lignes);
  e.haut.resize(lignes);
  for (std::size_t i = 0; i < lignes; ++i) {
    const double s = echelles_[i];
    const double valeur =
        s * echelle_requete * scalaire_entier(&resume_[i * colonnes], codes.data(), colonnes);
    const double marge =
        s * normes_codes_[i] * norme_reste + normes_restes_[i] * norme + MARGE_ARRONDIS;
    e.bas[i] = valeur - marge;
    e.haut[i] = valeur + marge;
  }
  return e;
}

}  // namespace copilote
