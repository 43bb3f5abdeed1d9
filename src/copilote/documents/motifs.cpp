/*
 * Holds two text patterns, each built at its first use and then shared by its callers.
 */
#include "copilote/documents/motifs.hpp"

namespace copilote {

const socle::Motif& motif_segment() {
  static const socle::Motif motif(R"(\S+(?: \S+)*)");
  return motif;
}

const socle::Motif& motif_lettres_espacees() {
  // At least three letters: "A B" does not match, "A B C" does.
  static const socle::Motif motif(R"((?<!\S)(?:[A-ZÀ-Ý] ){2,}[A-ZÀ-Ý](?!\S))");
  return motif;
}

}  // namespace copilote
