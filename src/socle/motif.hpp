#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace socle {

/// How a pattern is compiled. The interpreter's `re` gets the same source and flags.
struct Drapeaux {
  bool sans_casse = false;  ///< re.IGNORECASE: Unicode simple case folding
  bool multiligne = false;  ///< re.MULTILINE: ^ and $ at every line
};

/// One match. Offsets are byte offsets into the searched text, which must outlive it.
class Correspondance {
 public:
  Correspondance(std::string_view texte, std::vector<std::size_t> bornes);
  std::size_t debut() const { return bornes_[0]; }
  std::size_t fin() const { return bornes_[1]; }
  std::string_view texte() const { return groupe(0); }
  /// The text of group `n`; empty when the group took no part in the match.
  std::string_view groupe(std::size_t n) const;
  bool a_participe(std::size_t n) const;

 private:
  std::string_view sujet_;
  std::vector<std::size_t> bornes_;
};

/// A regular expression in the interpreter's dialect, compiled once with PCRE2 (UTF, UCP, JIT)
/// and safe to share between threads. `\s` means the interpreter's white space. Searches run
/// in time linear in the text for the patterns of this project.
class Motif {
 public:
  explicit Motif(std::string_view source, Drapeaux drapeaux = {});
  ~Motif();
  Motif(Motif&&) noexcept;
  Motif& operator=(Motif&&) noexcept;

  const std::string& source() const { return source_; }
  Drapeaux drapeaux() const { return drapeaux_; }

  /// `re.search` from byte offset `depuis`.
  std::optional<Correspondance> chercher(std::string_view texte, std::size_t depuis = 0) const;
  /// `re.match`: anchored at the start of the text.
  std::optional<Correspondance> au_debut(std::string_view texte) const;
  bool trouve(std::string_view texte) const { return chercher(texte).has_value(); }
  /// `re.finditer`.
  std::vector<Correspondance> toutes(std::string_view texte) const;
  /// `re.split` for a pattern without capturing groups.
  std::vector<std::string_view> couper(std::string_view texte) const;
  /// `re.sub` with a literal replacement.
  std::string remplacer(std::string_view texte, std::string_view par) const;

 private:
  struct Compile;
  std::optional<Correspondance> executer(std::string_view texte, std::size_t depuis,
                                         unsigned options) const;

  std::string source_;
  Drapeaux drapeaux_;
  std::unique_ptr<Compile> compile_;
};

}  // namespace socle
