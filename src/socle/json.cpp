/*
 * Converts between JSON text and Json values. Reading is a recursive descent over one view and one
 * byte position: a lire_ method that is called on the first byte of its value leaves the position
 * just past it, or throws ErreurJson. The nesting depth travels down as an argument and is checked
 * on entry to lire_valeur. Writing walks the value tree and appends to a single string that the
 * whole recursion shares, with the level passed down for the indentation. Both directions rely on
 * the UTF-8 helpers of texte.hpp.
 */
#include "socle/json.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "socle/texte.hpp"

namespace socle {
namespace {

// A cursor for one reading: it views the text without copying it, so the text must stay alive
// until document() returns.
class Lecteur {
 public:
  explicit Lecteur(std::string_view texte) : texte_(texte) {}

  // White space may surround the value, and nothing else may follow it: "1 2" reads 1, skips the
  // space and fails at position 2. An empty text fails inside lire_valeur.
  Json document() {
    espaces();
    Json valeur = lire_valeur(0);
    espaces();
    if (position_ != texte_.size()) echec("texte après la valeur");
    return valeur;
  }

 private:
  // The position reported is a byte offset from 0, not a character count. It can stand just past
  // the faulty byte, since lire_chaine and hexa4 advance before they test what they took.
  [[noreturn]] void echec(std::string_view quoi) const {
    throw ErreurJson(fmt::format("JSON invalide à la position {} : {}", position_, quoi));
  }

  void espaces() {
    while (position_ < texte_.size()) {
      const char c = texte_[position_];
      // JSON allows these four characters alone; est_espace accepts more, such as the no-break
      // space, and cannot serve here.
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++position_;
    }
  }

  // Moves only on a full match, so the caller can try one word after another from the same place.
  // Near the end substr returns a shorter view, which compares unequal. What follows the word is
  // left to the caller: "nullx" reads null, then the x is refused as an unexpected character.
  bool mot(std::string_view attendu) {
    if (texte_.substr(position_, attendu.size()) != attendu) return false;
    position_ += attendu.size();
    return true;
  }

  Json lire_valeur(int profondeur) {
    // The outermost value has depth 0 and a container adds 1 for its content, so a value inside
    // 1000 containers is read and one inside 1001 is refused. Testing before the descent is what
    // bounds the native stack.
    if (profondeur > PROFONDEUR_JSON_MAX) echec("imbrication trop profonde");
    if (position_ >= texte_.size()) echec("valeur attendue");
    const char c = texte_[position_];
    if (c == '{') return lire_objet(profondeur);
    if (c == '[') return lire_liste(profondeur);
    if (c == '"') return lire_chaine();
    if (mot("true")) return true;
    if (mot("false")) return false;
    if (mot("null")) return nullptr;
    if (mot("NaN")) return std::numeric_limits<double>::quiet_NaN();
    if (mot("Infinity")) return std::numeric_limits<double>::infinity();
    // Must come before lire_nombre, which would take the minus sign and then fail for want of a
    // digit.
    if (mot("-Infinity")) return -std::numeric_limits<double>::infinity();
    // Whatever is not recognised above ends here too, and fails as a missing value when no digit
    // is found.
    return lire_nombre();
  }

  // Entered on the opening brace. The empty object is settled before the loop because the loop
  // demands a key; for the same reason {"a":1,} fails, the comma leading back to a test for a
  // quote.
  Json lire_objet(int profondeur) {
    ++position_;
    Json objet = Json::object();
    espaces();
    if (position_ < texte_.size() && texte_[position_] == '}') {
      ++position_;
      return objet;
    }
    while (true) {
      espaces();
      if (position_ >= texte_.size() || texte_[position_] != '"') echec("clé attendue");
      std::string cle = lire_chaine().get<std::string>();
      espaces();
      if (position_ >= texte_.size() || texte_[position_] != ':') echec("« : » attendu");
      ++position_;
      espaces();
      // Assigning through the key overwrites an earlier value where it stands: {"a":1,"b":2,"a":3}
      // gives a = 3, then b = 2. Appending a pair instead would break that.
      objet[cle] = lire_valeur(profondeur + 1);
      espaces();
      if (position_ < texte_.size() && texte_[position_] == ',') {
        ++position_;
        continue;
      }
      if (position_ < texte_.size() && texte_[position_] == '}') {
        ++position_;
        return objet;
      }
      echec("« , » ou « } » attendu");
    }
  }

  // Entered on the opening bracket, with the same plan as lire_objet. In [1,] the comma leads back
  // to lire_valeur, which finds no value in the closing bracket and fails.
  Json lire_liste(int profondeur) {
    ++position_;
    // Built explicitly as an array, so that [] comes back as an empty list and not as null.
    Json liste = Json::array();
    espaces();
    if (position_ < texte_.size() && texte_[position_] == ']') {
      ++position_;
      return liste;
    }
    while (true) {
      espaces();
      liste.push_back(lire_valeur(profondeur + 1));
      espaces();
      if (position_ < texte_.size() && texte_[position_] == ',') {
        ++position_;
        continue;
      }
      if (position_ < texte_.size() && texte_[position_] == ']') {
        ++position_;
        return liste;
      }
      echec("« , » ou « ] » attendu");
    }
  }

  // Takes exactly four digits, in either case, and leaves the position after them. The length is
  // tested once at the start, which lets the loop index freely. Four bits are shifted in at a
  // time: 00e9 goes through 0, 0, 0xe and 0xe9.
  unsigned hexa4() {
    if (position_ + 4 > texte_.size()) echec("échappement \\u incomplet");
    unsigned valeur = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = texte_[position_++];
      valeur <<= 4;
      if (c >= '0' && c <= '9')
        valeur |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        valeur |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        valeur |= static_cast<unsigned>(c - 'A' + 10);
      else
        echec("échappement \\u invalide");
    }
    return valeur;
  }

  // Entered on the opening quote, for values and for keys alike. Bytes of 0x80 and above are
  // copied one by one: quotes and backslashes are ASCII and do not occur inside a multi-byte
  // sequence, so no decoding is needed to find the end.
  Json lire_chaine() {
    ++position_;
    std::string sortie;
    while (true) {
      if (position_ >= texte_.size()) echec("chaîne non terminée");
      const char c = texte_[position_++];
      if (c == '"') break;
      // Without the cast, a platform with signed char would see bytes from 0x80 up as negative and
      // refuse accented text as control characters.
      if (static_cast<unsigned char>(c) < 0x20) echec("caractère de contrôle dans une chaîne");
      if (c != '\\') {
        sortie += c;
        continue;
      }
      if (position_ >= texte_.size()) echec("échappement incomplet");
      const char e = texte_[position_++];
      switch (e) {
        case '"':
          sortie += '"';
          break;
        case '\\':
          sortie += '\\';
          break;
        case '/':
          sortie += '/';
          break;
        case 'b':
          sortie += '\b';
          break;
        case 'f':
          sortie += '\f';
          break;
        case 'n':
          sortie += '\n';
          break;
        case 'r':
          sortie += '\r';
          break;
        case 't':
          sortie += '\t';
          break;
        case 'u': {
          char32_t point = hexa4();
          if (point >= 0xD800 && point < 0xDC00 && texte_.substr(position_, 2) == "\\u") {
            const std::size_t retour = position_;
            position_ += 2;
            const char32_t bas = hexa4();
            if (bas >= 0xDC00 && bas < 0xE000)
              point = 0x10000 + ((point - 0xD800) << 10) + (bas - 0xDC00);
            else
              position_ = retour;
          }
          // A lone surrogate cannot live in UTF-8.
          if (point >= 0xD800 && point < 0xE000) point = 0xFFFD;
          ajouter_utf8(sortie, point);
          break;
        }
        default:
          echec("échappement invalide");
      }
    }
    // The repair waits until the string is whole, because the bytes of one sequence arrive in
    // separate turns of the loop and cannot be judged singly.
    return utf8_tolerant(sortie);
  }

  // The grammar is checked by hand before any conversion, since from_chars is more lenient and
  // would take 01. A whole number becomes a signed 64-bit value if it fits, then an unsigned one,
  // then a double: 9223372036854775808 is unsigned, 18446744073709551616 a double.
  Json lire_nombre() {
    const std::size_t debut_nombre = position_;
    if (position_ < texte_.size() && texte_[position_] == '-') ++position_;
    const std::size_t debut_chiffres = position_;
    // A leading zero stands alone: 01 reads as 0 and leaves the 1, which the caller refuses.
    if (position_ < texte_.size() && texte_[position_] == '0') {
      ++position_;
    } else {
      while (position_ < texte_.size() && texte_[position_] >= '0' && texte_[position_] <= '9')
        ++position_;
    }
    if (position_ == debut_chiffres) echec("valeur attendue");
    bool entier = true;
    if (position_ < texte_.size() && texte_[position_] == '.') {
      const std::size_t avant = ++position_;
      while (position_ < texte_.size() && texte_[position_] >= '0' && texte_[position_] <= '9')
        ++position_;
      if (position_ == avant) echec("chiffre attendu");
      // The spelling decides the type, not the value: 1.0 and, further down, 1e2 are floats.
      entier = false;
    }
    if (position_ < texte_.size() && (texte_[position_] == 'e' || texte_[position_] == 'E')) {
      ++position_;
      if (position_ < texte_.size() && (texte_[position_] == '+' || texte_[position_] == '-'))
        ++position_;
      const std::size_t avant = position_;
      while (position_ < texte_.size() && texte_[position_] >= '0' && texte_[position_] <= '9')
        ++position_;
      if (position_ == avant) echec("exposant attendu");
      entier = false;
    }
    const std::string_view ecrit = texte_.substr(debut_nombre, position_ - debut_nombre);
    if (entier) {
      std::int64_t valeur = 0;
      const auto [fin, erreur] = std::from_chars(ecrit.data(), ecrit.data() + ecrit.size(), valeur);
      if (erreur == std::errc() && fin == ecrit.data() + ecrit.size()) return valeur;
      // For an unsigned type from_chars takes no minus sign, so a negative number below the signed
      // range fails here as well and goes on to the double.
      std::uint64_t positif = 0;
      const auto [fin_positif, erreur_positif] =
          std::from_chars(ecrit.data(), ecrit.data() + ecrit.size(), positif);
      if (erreur_positif == std::errc() && fin_positif == ecrit.data() + ecrit.size())
        return positif;
      // Beyond 64 bits the interpreter keeps an exact integer; a float is the nearest we hold.
    }
    double valeur = 0;
    const auto [fin, erreur] = std::from_chars(ecrit.data(), ecrit.data() + ecrit.size(), valeur);
    // The same error reports numbers that are too large and too small, and valeur is left
    // untouched, so the text itself has to tell which it was.
    if (erreur == std::errc::result_out_of_range) return hors_limites(ecrit);
    return valeur;
  }

  /// What the interpreter reads for a number too large or too small for a double: an infinity
  /// or a zero of its sign.
  static double hors_limites(std::string_view ecrit) {
    const bool negatif = ecrit.front() == '-';
    const std::size_t e = ecrit.find_first_of("eE");
    const std::string_view mantisse = ecrit.substr(0, e);
    long long exposant = 0;
    if (e != std::string_view::npos) {
      std::string_view chiffres = ecrit.substr(e + 1);
      const bool moins = chiffres.front() == '-';
      if (chiffres.front() == '-' || chiffres.front() == '+') chiffres.remove_prefix(1);
      std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), exposant);
      if (moins) exposant = -exposant;
    }
    // The power of ten of the first significant digit.
    const std::size_t point = mantisse.find('.');
    const std::size_t premier = mantisse.find_first_of("123456789");
    // Offset of the end of the whole part. In 12345 the first significant digit is 5 places before
    // it, which adds 4 to the exponent; in 0.001 it is 3 places after the point, which adds -3. A
    // leading minus shifts both offsets alike.
    const std::size_t unites = point == std::string_view::npos ? mantisse.size() : point;
    if (premier != std::string_view::npos)
      exposant += premier < unites ? static_cast<long long>(unites - premier) - 1
                                   : -static_cast<long long>(premier - unites);
    // The sign of the exponent is enough, as the caller has already established that the number
    // fits no double.
    const double grandeur = exposant > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negatif ? -grandeur : grandeur;
  }

  std::string_view texte_;
  std::size_t position_ = 0;
};

void ecrire_chaine(std::string& sortie, std::string_view texte, bool ascii) {
  sortie += '"';
  const std::u32string points = vers_u32(texte);
  for (char32_t c : points) {
    // A continue in these cases goes on to the next character of the loop, while the default
    // breaks out to the general rule below.
    switch (c) {
      case U'"':
        sortie += "\\\"";
        continue;
      case U'\\':
        sortie += "\\\\";
        continue;
      case U'\n':
        sortie += "\\n";
        continue;
      case U'\r':
        sortie += "\\r";
        continue;
      case U'\t':
        sortie += "\\t";
        continue;
      case U'\b':
        sortie += "\\b";
        continue;
      case U'\f':
        sortie += "\\f";
        continue;
      default:
        break;
    }
    // The bound is 0x7E, so DEL is escaped in ASCII mode and written raw otherwise.
    if (c < 0x20 || (ascii && c > 0x7E)) {
      if (c >= 0x10000) {
        // Splits a point beyond 16 bits into two escapes, the reverse of lire_chaine: U+1F600
        // leaves 0xF600, whose upper bits give d83d and lower ten bits de00.
        const char32_t v = c - 0x10000;
        sortie += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
      } else {
        sortie += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
      }
    } else {
      ajouter_utf8(sortie, c);
    }
  }
  sortie += '"';
}

// The three special spellings must match those lire_valeur accepts; repr_flottant would write nan
// and inf.
std::string ecrire_flottant(double valeur) {
  if (std::isnan(valeur)) return "NaN";
  if (std::isinf(valeur)) return valeur > 0 ? "Infinity" : "-Infinity";
  return repr_flottant(valeur);
}

// niveau is the level of the value itself: its children are indented one step further and its
// closing bracket returns to niveau. A retrait of 0 still breaks lines, only without spaces.
void ecrire(std::string& sortie, const Json& valeur, const StyleJson& style, int niveau) {
  const auto a_la_ligne = [&](int n) {
    sortie += '\n';
    // Callers test retrait first, because a negative product would turn into an enormous count
    // here.
    sortie.append(static_cast<std::size_t>(n * style.retrait), ' ');
  };
  // With indentation a line break follows the comma, so no space is written after it whatever
  // espace_apres says; the colon keeps its space.
  const std::string_view virgule = style.retrait >= 0 ? "," : (style.espace_apres ? ", " : ",");
  const std::string_view deux_points = style.espace_apres || style.retrait >= 0 ? ": " : ":";
  switch (valeur.type()) {
    case Json::value_t::object: {
      // An empty container stays on one line even when indentation is on.
      if (valeur.empty()) {
        sortie += "{}";
        return;
      }
      sortie += '{';
      bool premier = true;
      for (const auto& [cle, element] : valeur.items()) {
        if (!premier) sortie += virgule;
        if (style.retrait >= 0) a_la_ligne(niveau + 1);
        ecrire_chaine(sortie, cle, style.ascii);
        sortie += deux_points;
        ecrire(sortie, element, style, niveau + 1);
        premier = false;
      }
      if (style.retrait >= 0) a_la_ligne(niveau);
      sortie += '}';
      return;
    }
    case Json::value_t::array: {
      if (valeur.empty()) {
        sortie += "[]";
        return;
      }
      sortie += '[';
      bool premier = true;
      for (const auto& element : valeur) {
        if (!premier) sortie += virgule;
        if (style.retrait >= 0) a_la_ligne(niveau + 1);
        ecrire(sortie, element, style, niveau + 1);
        premier = false;
      }
      if (style.retrait >= 0) a_la_ligne(niveau);
      sortie += ']';
      return;
    }
    case Json::value_t::string:
      ecrire_chaine(sortie, valeur.get_ref<const std::string&>(), style.ascii);
      return;
    case Json::value_t::boolean:
      sortie += valeur.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      sortie += std::to_string(valeur.get<std::int64_t>());
      return;
    // Kept apart from the signed case: 18446744073709551615 read as signed would be written as -1.
    case Json::value_t::number_unsigned:
      sortie += std::to_string(valeur.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
      sortie += ecrire_flottant(valeur.get<double>());
      return;
    // Null comes here, and so does a binary or discarded value.
    default:
      sortie += "null";
      return;
  }
}

}  // namespace

// The reader lasts for this call only, and the result owns its strings, so the text may go away
// afterwards.
Json lire_json(std::string_view texte) {
  return Lecteur(texte).document();
}

std::string ecrire_json(const Json& valeur, const StyleJson& style) {
  std::string sortie;
  ecrire(sortie, valeur, style, 0);
  return sortie;
}

}  // namespace socle
