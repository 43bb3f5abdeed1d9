#include "copilote/journal/grammaire.hpp"

namespace copilote {

const socle::Motif& motif_identifiant_echange() {
  static const socle::Motif motif(R"(^(\d{4})-(\d\d)-(\d\d)_(\d\d)(\d\d)(\d\d)?$)");
  return motif;
}

const socle::Motif& motif_ligne_journal() {
  static const socle::Motif motif(R"(^\[(\d\d:\d\d:\d\d)\] (.*)$)");
  return motif;
}

const socle::Motif& motif_fiche_journal() {
  static const socle::Motif motif(R"(^Fiche préparée « (.+?) » \(ressemblance [\d.]+\) : (.*)$)");
  return motif;
}

const socle::Motif& motif_latence_journal() {
  static const socle::Motif motif(R"(\s*\[premiers mots en ([\d.]+) s\]\s*$)");
  return motif;
}

}  // namespace copilote
