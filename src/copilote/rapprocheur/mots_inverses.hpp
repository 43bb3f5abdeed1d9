#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "copilote/langue/traits.hpp"

namespace copilote {

/// For a family of records, which records hold each word, so that a query counts its shared
/// words record by record in time proportional to the matches.
class MotsInverses {
 public:
  /// Record `i`'s word set; records are added in index order.
  void ajouter(const Traits& mots);
  std::size_t taille() const { return nombre_; }
  /// The records holding `mot`, in increasing order; none for an unknown word.
  const std::vector<std::uint32_t>& porteurs(const std::string& mot) const;
  /// In how many records `mot` occurs.
  std::size_t frequence(const std::string& mot) const { return porteurs(mot).size(); }
  /// Adds 1 to `compte[k]` for each word of `mots` that record k holds, for the words that
  /// `garder` accepts.
  template <class Garder>
  void compter(const Traits& mots, std::vector<int>& compte, Garder garder) const {
    for (const auto& mot : mots) {
      const auto& liste = porteurs(mot);
      if (liste.empty() || !garder(mot)) continue;
      for (std::uint32_t k : liste) ++compte[k];
    }
  }

 private:
  std::unordered_map<std::string, std::vector<std::uint32_t>> porteurs_;
  std::size_t nombre_ = 0;
};

}  // namespace copilote
