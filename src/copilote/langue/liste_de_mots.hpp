#pragma once

#include <string_view>
#include <vector>

namespace copilote {

/// A set of words made from a stored word list split on white space. The list must outlive
/// it (the stored texts are compiled in).
class ListeDeMots {
 public:
  explicit ListeDeMots(std::string_view liste);
  bool contient(std::string_view mot) const;
  /// Each word once, sorted by bytes.
  const std::vector<std::string_view>& mots() const { return mots_; }

 private:
  std::vector<std::string_view> mots_;
};

}  // namespace copilote
