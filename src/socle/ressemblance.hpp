#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace socle {

/// How alike two texts are, exactly as the interpreter's
/// `difflib.SequenceMatcher(None, a, b).ratio()` says: 2·M / (len a + len b) over code points,
/// where M is the total size of the matching blocks (the longest common run, then the same on
/// each side of it); 1.0 for two empty texts. A second text of 200 code points or more ignores
/// its popular characters (more than 1 + len/100 occurrences) while it seeks each run, as
/// difflib's autojunk rule does.
double ressemblance(std::u32string_view a, std::u32string_view b);
/// The same on UTF-8 texts.
double ressemblance(std::string_view a, std::string_view b);

/// The second text of `ressemblance`, prepared once to be compared with many first texts
/// (difflib's `set_seq2`). Safe to share between threads.
class Reference {
 public:
  explicit Reference(std::u32string b);

  const std::u32string& texte() const { return b_; }
  /// `ressemblance(a, texte())`.
  double ratio(std::u32string_view a) const;
  /// M: the number of code points in the matching blocks.
  std::size_t communs(std::u32string_view a) const;

 private:
  struct Bloc {
    std::size_t i, j, taille;
  };
  Bloc plus_long(std::u32string_view a, std::size_t alo, std::size_t ahi, std::size_t blo,
                 std::size_t bhi) const;
  /// The positions in b of `c`, ascending; empty for a popular or absent character.
  std::pair<const std::uint32_t*, const std::uint32_t*> positions(char32_t c) const;

  std::u32string b_;
  std::vector<char32_t> caracteres_;   ///< the characters of b that are not popular, sorted
  std::vector<std::uint32_t> debuts_;  ///< where each one's positions begin in `positions_`
  std::vector<std::uint32_t> positions_;
};

}  // namespace socle
