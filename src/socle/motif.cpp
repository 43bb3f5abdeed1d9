/*
 * Compiles regular expressions with PCRE2 and runs them over byte views. The constructor rewrites
 * the white space escapes and compiles the result. Searches then go through executer, which copies
 * the offsets out of the thread's match block into a Correspondance. The repeated search is built
 * on it in toutes, and couper and remplacer cut the text around what toutes found. The compiled
 * code is only read after construction and the scratch block belongs to a thread, which is what
 * lets threads share a pattern.
 */
#include "socle/motif.hpp"

#include <pcre2.h>

#include <stdexcept>

namespace socle {
namespace {

// The interpreter's white space, which PCRE2's \s does not quite match (U+001C to U+001F).
constexpr std::string_view ESPACES = R"(\t-\r\x{1c}-\x{20}\x{85}\x{a0}\x{1680}\x{2000}-\x{200a})"
                                     R"(\x{2028}\x{2029}\x{202f}\x{205f}\x{3000})";

/// Rewrites \s and \S into explicit classes of the interpreter's white space.
std::string traduire(std::string_view source) {
  std::string sortie;
  sortie.reserve(source.size() + 16);
  bool dans_classe = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    // Escapes are taken in pairs, so an escaped bracket neither opens nor closes a class, and an
    // escaped backslash before an s stays as written. A lone backslash at the end is copied for
    // PCRE2 to reject.
    if (c == '\\' && i + 1 < source.size()) {
      const char suivant = source[++i];
      if (suivant == 's') {
        // Inside a class the bare ranges are spliced in, since brackets there would be read as
        // characters; outside they need brackets of their own.
        sortie += dans_classe ? std::string(ESPACES) : "[" + std::string(ESPACES) + "]";
      } else if (suivant == 'S' && !dans_classe) {
        sortie += "[^" + std::string(ESPACES) + "]";
      } else {
        sortie += c;
        sortie += suivant;
      }
      continue;
    }
    if (c == '[' && !dans_classe) {
      dans_classe = true;
      sortie += c;
      // A ']' right after '[' or '[^' is literal.
      if (i + 1 < source.size() && source[i + 1] == '^') sortie += source[++i];
      if (i + 1 < source.size() && source[i + 1] == ']') sortie += source[++i];
      continue;
    }
    if (c == ']' && dans_classe) dans_classe = false;
    sortie += c;
  }
  return sortie;
}

/// One match block per thread, large enough for every pattern of the project.
pcre2_match_data* donnees_du_fil() {
  // Created on a thread's first search and freed when the thread ends. The next search on the
  // thread overwrites it, so nothing may keep a pointer into it. With 64 pairs it holds the whole
  // match and 63 groups.
  struct Donnees {
    pcre2_match_data* donnees = pcre2_match_data_create(64, nullptr);
    ~Donnees() { pcre2_match_data_free(donnees); }
  };
  thread_local Donnees donnees;
  return donnees.donnees;
}

}  // namespace

// Keeps the PCRE2 types out of the header. The code stays null if compilation fails, and freeing
// null does nothing, so a throwing constructor cleans up correctly.
struct Motif::Compile {
  pcre2_code* code = nullptr;
  ~Compile() { pcre2_code_free(code); }
};

// Offsets come in pairs, start then end, with group n at 2n and 2n + 1. Pair 0 is the whole match
// and must be present, as debut() and fin() read it without a test.
Correspondance::Correspondance(std::string_view texte, std::vector<std::size_t> bornes)
    : sujet_(texte), bornes_(std::move(bornes)) {}

bool Correspondance::a_participe(std::size_t n) const {
  // The size test comes first, so a group number the pattern does not have counts as absent
  // instead of reading past the vector.
  return 2 * n + 1 < bornes_.size() && bornes_[2 * n] != PCRE2_UNSET;
}

std::string_view Correspondance::groupe(std::size_t n) const {
  if (!a_participe(n)) return {};
  return sujet_.substr(bornes_[2 * n], bornes_[2 * n + 1] - bornes_[2 * n]);
}

// Throws std::invalid_argument if PCRE2 refuses the pattern. source_ keeps the text as given, and
// the error message quotes it instead of the translated form.
Motif::Motif(std::string_view source, Drapeaux drapeaux)
    : source_(source), drapeaux_(drapeaux), compile_(std::make_unique<Compile>()) {
  const std::string traduit = traduire(source);
  // UCP gives \w, \d and \b their Unicode meaning. MATCH_INVALID_UTF lets the searched text hold
  // malformed bytes, which would otherwise make the search fail.
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (drapeaux.sans_casse) options |= PCRE2_CASELESS;
  if (drapeaux.multiligne) options |= PCRE2_MULTILINE;
  pcre2_compile_context* contexte = pcre2_compile_context_create(nullptr);
  // The default newline is a build option of the library; fixing it keeps the dot, ^ and $ the
  // same everywhere.
  pcre2_set_newline(contexte, PCRE2_NEWLINE_LF);
  int erreur = 0;
  PCRE2_SIZE position = 0;
  compile_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(traduit.data()), traduit.size(),
                                 options, &erreur, &position, contexte);
  pcre2_compile_context_free(contexte);
  if (compile_->code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(erreur, message, sizeof message);
    throw std::invalid_argument("motif invalide « " + source_ +
                                " » : " + reinterpret_cast<const char*>(message));
  }
  // The result is not tested because pcre2_match falls back on its interpreter when no JIT code
  // exists.
  pcre2_jit_compile(compile_->code, PCRE2_JIT_COMPLETE);
}

// These are defined here, where Compile is complete, because unique_ptr needs the full type to
// delete it.
Motif::~Motif() = default;
Motif::Motif(Motif&&) noexcept = default;
Motif& Motif::operator=(Motif&&) noexcept = default;

// The whole text is passed along with the offset, so a look-behind can see what precedes depuis.
// An offset past the end is an error and throws.
std::optional<Correspondance> Motif::executer(std::string_view texte, std::size_t depuis,
                                              unsigned options) const {
  pcre2_match_data* donnees = donnees_du_fil();
  const int resultat = pcre2_match(compile_->code, reinterpret_cast<PCRE2_SPTR>(texte.data()),
                                   texte.size(), depuis, options, donnees, nullptr);
  if (resultat == PCRE2_ERROR_NOMATCH) return std::nullopt;
  // No match is an ordinary answer, handled above. Negative values left here are failures, such as
  // a limit reached, and 0 means that the match block had too few pairs.
  if (resultat <= 0) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(resultat, message, sizeof message);
    throw std::runtime_error(std::string("recherche impossible : ") +
                             reinterpret_cast<const char*>(message));
  }
  uint32_t groupes = 0;
  // The pattern's own group count is used because the result of pcre2_match stops at the last
  // group that matched: (a)|(b) on "a" returns 2, yet three pairs are kept, the last one unset.
  pcre2_pattern_info(compile_->code, PCRE2_INFO_CAPTURECOUNT, &groupes);
  const uint32_t paires = groupes + 1;
  const PCRE2_SIZE* vecteur = pcre2_get_ovector_pointer(donnees);
  return Correspondance(texte, std::vector<std::size_t>(vecteur, vecteur + 2 * paires));
}

std::optional<Correspondance> Motif::chercher(std::string_view texte, std::size_t depuis) const {
  return executer(texte, depuis, 0);
}

std::optional<Correspondance> Motif::au_debut(std::string_view texte) const {
  return executer(texte, 0, PCRE2_ANCHORED);
}

std::vector<Correspondance> Motif::toutes(std::string_view texte) const {
  std::vector<Correspondance> resultat;
  std::size_t position = 0;
  unsigned options = 0;
  // The end of the text is a valid start, where an empty match may still be found. With a* on
  // "baac" the matches are empty at 0, "aa" at 1, then empty at 3 and at 4.
  while (position <= texte.size()) {
    auto trouvee = executer(texte, position, options);
    if (!trouvee) break;
    position = trouvee->fin();
    // After an empty match the next one may start at the same place only if it is not empty.
    options = trouvee->debut() == trouvee->fin() ? PCRE2_NOTEMPTY_ATSTART : 0;
    resultat.push_back(std::move(*trouvee));
  }
  return resultat;
}

// The pieces are views into texte. A text without a match comes back as one piece, and a separator
// at either edge gives an empty piece there: a comma on ",a" yields "" and "a".
std::vector<std::string_view> Motif::couper(std::string_view texte) const {
  std::vector<std::string_view> morceaux;
  std::size_t debut_morceau = 0;
  for (const auto& separateur : toutes(texte)) {
    morceaux.push_back(texte.substr(debut_morceau, separateur.debut() - debut_morceau));
    debut_morceau = separateur.fin();
  }
  morceaux.push_back(texte.substr(debut_morceau));
  return morceaux;
}

// Copies the stretches between matches and puts par in place of each match; par is not scanned for
// group references.
std::string Motif::remplacer(std::string_view texte, std::string_view par) const {
  std::string sortie;
  std::size_t debut_morceau = 0;
  for (const auto& trouvee : toutes(texte)) {
    sortie += texte.substr(debut_morceau, trouvee.debut() - debut_morceau);
    sortie += par;
    debut_morceau = trouvee.fin();
  }
  sortie += texte.substr(debut_morceau);
  return sortie;
}

}  // namespace socle
