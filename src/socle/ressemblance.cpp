/*
 * Measures how alike two texts are by adding up common runs. Reference indexes its text by
 * character once; plus_long then finds the longest run within a window of both texts, communs
 * repeats this on what lies either side of it, and ratio scales the total. Windows are half-open,
 * so ahi and bhi are excluded. The scratch rows belong to the thread and not to Reference, so its
 * const methods write to nothing shared.
 */
#include "socle/ressemblance.hpp"

#include <algorithm>
#include <utility>

#include "socle/texte.hpp"

namespace socle {
namespace {

/// The run lengths of one row of the search, by position in b. An entry counts only when its
/// stamp is the row's, so nothing is cleared between rows or calls.
struct Ligne {
  // longueur[j] is the length of the run that ends at position j of b, and tampon[j] the stamp of
  // the row that wrote it. Both only grow, and serve references of different sizes in turn.
  std::vector<std::uint32_t> longueur;
  std::vector<std::uint64_t> tampon;

  void preparer(std::size_t taille) {
    if (longueur.size() < taille) {
      longueur.resize(taille);
      // Zero is a stamp that no row bears, since the counter is raised before it is used.
      tampon.resize(taille, 0);
    }
  }
};

struct Brouillon {
  // Two rows are enough because a run at row i extends only one that ended at row i - 1.
  Ligne lignes[2];
  std::uint64_t rang = 0;  // grows for ever: every row of every search has its own stamp
};

Brouillon& brouillon_du_fil() {
  thread_local Brouillon brouillon;
  return brouillon;
}

}  // namespace

Reference::Reference(std::u32string b) : b_(std::move(b)) {
  std::vector<std::pair<char32_t, std::uint32_t>> paires;
  paires.reserve(b_.size());
  for (std::size_t j = 0; j < b_.size(); ++j)
    paires.emplace_back(b_[j], static_cast<std::uint32_t>(j));
  // Sorting by character and then by position groups equal characters and leaves their positions
  // ascending, as plus_long needs. For "aba" the index is: characters a, b; starts 0, 2, 3;
  // positions 0, 2, 1.
  std::sort(paires.begin(), paires.end());
  // For a text of 200 the threshold is 3, so a character seen four times is left out. Below 200
  // nothing is.
  const std::size_t seuil = b_.size() / 100 + 1;
  const bool populaires = b_.size() >= 200;
  for (std::size_t debut = 0; debut < paires.size();) {
    std::size_t fin = debut;
    while (fin < paires.size() && paires[fin].first == paires[debut].first) ++fin;
    if (!populaires || fin - debut <= seuil) {
      caracteres_.push_back(paires[debut].first);
      debuts_.push_back(static_cast<std::uint32_t>(positions_.size()));
      for (std::size_t k = debut; k < fin; ++k) positions_.push_back(paires[k].second);
    }
    debut = fin;
  }
  // A closing bound, so that the last character can also read its end at rang + 1.
  debuts_.push_back(static_cast<std::uint32_t>(positions_.size()));
}

std::pair<const std::uint32_t*, const std::uint32_t*> Reference::positions(char32_t c) const {
  const auto trouve = std::lower_bound(caracteres_.begin(), caracteres_.end(), c);
  // Two equal pointers make an empty range, and the caller's loop simply does not run.
  if (trouve == caracteres_.end() || *trouve != c) return {nullptr, nullptr};
  const auto rang = static_cast<std::size_t>(trouve - caracteres_.begin());
  return {positions_.data() + debuts_[rang], positions_.data() + debuts_[rang + 1]};
}

// difflib's find_longest_match, step for step: the longest run that avoids popular characters,
// the first one in a and then in b, then widened over equal neighbours of any kind.
Reference::Bloc Reference::plus_long(std::u32string_view a, std::size_t alo, std::size_t ahi,
                                     std::size_t blo, std::size_t bhi) const {
  Brouillon& brouillon = brouillon_du_fil();
  Ligne* precedente = &brouillon.lignes[0];
  Ligne* courante = &brouillon.lignes[1];
  precedente->preparer(b_.size());
  courante->preparer(b_.size());
  ++brouillon.rang;  // the row before the first one matches nothing
  std::size_t besti = alo, bestj = blo, meilleur = 0;
  for (std::size_t i = alo; i < ahi; ++i) {
    const std::uint64_t rang = ++brouillon.rang;
    const auto [debut, fin] = positions(a[i]);
    for (const std::uint32_t* p = debut; p != fin; ++p) {
      const std::size_t j = *p;
      // Positions are ascending: those before the window are skipped, and the first one past it
      // ends the row.
      if (j < blo) continue;
      if (j >= bhi) break;
      std::uint32_t k = 1;
      // The run continues if the previous characters of both texts matched too, that is, if the
      // row above stamped j - 1. An older stamp is stale and counts as no run.
      if (j > 0 && precedente->tampon[j - 1] == rang - 1) k += precedente->longueur[j - 1];
      courante->longueur[j] = k;
      courante->tampon[j] = rang;
      // The strict comparison keeps the earliest run among equals. The start is found back from
      // the end: a run of 2 ending at i = 1 begins at 1 + 1 - 2 = 0.
      if (k > meilleur) {
        besti = i + 1 - k;
        bestj = j + 1 - k;
        meilleur = k;
      }
    }
    std::swap(precedente, courante);
  }
  // This compares b_ directly instead of using the index, so popular characters can join the run
  // here. If no run was found, the search starts from the window's corner and the second loop may
  // still find one there.
  while (besti > alo && bestj > blo && a[besti - 1] == b_[bestj - 1]) {
    --besti;
    --bestj;
    ++meilleur;
  }
  while (besti + meilleur < ahi && bestj + meilleur < bhi &&
         a[besti + meilleur] == b_[bestj + meilleur])
    ++meilleur;
  return {besti, bestj, meilleur};
}

// A stack of windows replaces recursion; their order does not change the sum. For "abxcd" against
// "abcd", "ab" gives 2, the window to its right gives 2 for "cd", and the total is 4.
std::size_t Reference::communs(std::u32string_view a) const {
  struct Zone {
    std::size_t alo, ahi, blo, bhi;
  };
  std::vector<Zone> a_voir{{0, a.size(), 0, b_.size()}};
  std::size_t total = 0;
  while (!a_voir.empty()) {
    const Zone zone = a_voir.back();
    a_voir.pop_back();
    const Bloc bloc = plus_long(a, zone.alo, zone.ahi, zone.blo, zone.bhi);
    if (bloc.taille == 0) continue;
    total += bloc.taille;
    // A window that is empty on one side can hold no run and is not pushed.
    if (zone.alo < bloc.i && zone.blo < bloc.j)
      a_voir.push_back({zone.alo, bloc.i, zone.blo, bloc.j});
    if (bloc.i + bloc.taille < zone.ahi && bloc.j + bloc.taille < zone.bhi)
      a_voir.push_back({bloc.i + bloc.taille, zone.ahi, bloc.j + bloc.taille, zone.bhi});
  }
  return total;
}

double Reference::ratio(std::u32string_view a) const {
  const std::size_t longueurs = a.size() + b_.size();
  // Avoids dividing zero by zero when both texts are empty.
  if (longueurs == 0) return 1.0;
  return 2.0 * static_cast<double>(communs(a)) / static_cast<double>(longueurs);
}

double ressemblance(std::u32string_view a, std::u32string_view b) {
  return Reference(std::u32string(b)).ratio(a);
}

// Decoding first makes the lengths count code points, not bytes; an invalid byte counts as one
// U+FFFD.
double ressemblance(std::string_view a, std::string_view b) {
  return ressemblance(vers_u32(a), vers_u32(b));
}

}  // namespace socle
