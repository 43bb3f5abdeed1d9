#include "analyse/demandes.hpp"

namespace analyse {

const socle::Motif& fin_de_phrase() {
  static const socle::Motif motif(R"((?<=[.?!…])\s+)");
  return motif;
}

std::vector<Demande> demandes(std::string_view) { return {}; }
std::vector<std::string> questions(std::string_view) { return {}; }

}  // namespace analyse
