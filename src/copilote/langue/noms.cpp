#include "copilote/langue/noms.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "copilote/langue/formes.hpp"
#include "copilote/textes.hpp"
#include "socle/motif.hpp"
#include "socle/ressemblance.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

const socle::Motif& motif_jeton() {
  static const socle::Motif motif(R"([\w'’-]+)");
  return motif;
}

/// Shorter flat forms are never compared: too many words would look like them.
constexpr std::size_t FORME_MIN_NOM = 4;
constexpr std::size_t FORME_MIN_STRICT = 3;
constexpr std::size_t FORME_COURTE = 5;
constexpr double SEUIL_COURT = 0.86;
constexpr double SEUIL = 0.8;
/// A whole name is sought from this many tokens on; two are the ordinary windows.
constexpr std::size_t MOTS_D_UN_NOM_ENTIER = 3;

/// Bytes of an elided word that opens `mot` and is followed by more: «d'», «l'», or «qu'» and
/// its compounds («lorsqu'», «jusqu'»), either apostrophe; 0 when there is none.
std::size_t elision(std::string_view mot) {
  std::string lettres;
  std::size_t fin = 0;
  for (; fin < mot.size(); ++fin) {
    const char c = mot[fin];
    if (c >= 'A' && c <= 'Z')
      lettres += static_cast<char>(c - 'A' + 'a');
    else if (c >= 'a' && c <= 'z')
      lettres += c;
    else
      break;
  }
  if (lettres != "d" && lettres != "l" && !lettres.ends_with("qu")) return 0;
  std::size_t n = 0;
  if (mot.substr(fin, 1) == "'")
    n = fin + 1;
  else if (mot.substr(fin, 3) == "’")
    n = fin + 3;
  return n > 0 && mot.size() > n ? n : 0;
}

struct Jeton {
  std::size_t debut = 0, fin = 0;  // bytes
  std::size_t debut_court = 0;     // after its elided word, if any
  std::u32string forme;            // flat form of the whole token
  std::u32string forme_courte;     // without its elided word
  bool outil = false;
  bool blanc_apres = false;  // nothing but white space up to the next token

  std::size_t debut_selon(bool elide) const { return elide ? debut : debut_court; }
  const std::u32string& forme_selon(bool elide) const { return elide ? forme : forme_courte; }
};

std::vector<Jeton> jetons_de(std::string_view texte) {
  std::vector<Jeton> jetons;
  for (const auto& trouve : motif_jeton().toutes(texte)) {
    const std::string_view mot = trouve.texte();
    const std::size_t elidee = elision(mot);
    Jeton jeton;
    jeton.debut = trouve.debut();
    jeton.fin = trouve.fin();
    jeton.debut_court = jeton.debut + elidee;
    jeton.forme = plat_u32(mot);
    jeton.forme_courte = elidee ? plat_u32(mot.substr(elidee)) : jeton.forme;
    jeton.outil = mots_outils().contient(socle::minuscules(mot));
    if (!jetons.empty()) {
      Jeton& precedent = jetons.back();
      const std::string_view entre = texte.substr(precedent.fin, jeton.debut - precedent.fin);
      precedent.blanc_apres = socle::rogner(entre).empty();
    }
    jetons.push_back(std::move(jeton));
  }
  return jetons;
}

/// How many of each character a flat form holds: the ASCII letters and digits one by one, every
/// other character in one bin. What two forms share so bounds their similarity from above
/// (difflib's quick_ratio), which spares most comparisons.
class Lettres {
 public:
  explicit Lettres(std::u32string_view forme) {
    for (const char32_t c : forme) {
      std::size_t case_ = AUTRES;
      if (c >= U'a' && c <= U'z')
        case_ = c - U'a';
      else if (c >= U'0' && c <= U'9')
        case_ = 26 + (c - U'0');
      ++nombre_[case_];
    }
  }

  std::size_t communes(const Lettres& autre) const {
    std::size_t n = 0;
    for (std::size_t k = 0; k < nombre_.size(); ++k) n += std::min(nombre_[k], autre.nombre_[k]);
    return n;
  }

 private:
  static constexpr std::size_t AUTRES = 36;
  std::array<std::uint32_t, AUTRES + 1> nombre_{};
};

/// An expected name, loosely compared.
struct Cible {
  std::string_view nom;
  socle::Reference forme;
  Lettres lettres;
  bool elide;  // the name opens with an elided word, which then counts
  std::size_t tolerance;
  double seuil;
};

/// Strict terms, and names sought whole, by flat form: the replacement text.
using ParForme = std::unordered_map<std::u32string, std::string_view>;

/// The whole-name windows of one size and one way of reading an opening elision.
struct Entiers {
  std::size_t taille;
  bool elide;
  ParForme formes;
};

/// The window sizes at which a whole name is sought: its number of tokens, and its number of
/// words once hyphens also separate them («Maro-Liane Vermac» may be heard as three words),
/// from three on; and two for a name that holds a function word («La Poste»), which the
/// ordinary two-token window never forms.
std::vector<std::size_t> tailles_entieres(std::string_view nom) {
  std::size_t jetons = 0, morceaux = 0;
  bool outil = false;
  for (const auto& trouve : motif_jeton().toutes(nom)) {
    ++jetons;
    outil = outil || mots_outils().contient(socle::minuscules(trouve.texte()));
    bool dans = false;
    for (const char c : trouve.texte()) {
      if (c == '-')
        dans = false;
      else if (!dans)
        dans = true, ++morceaux;
    }
  }
  std::vector<std::size_t> tailles;
  for (const std::size_t t : {jetons, morceaux}) {
    const bool entier = t >= MOTS_D_UN_NOM_ENTIER || (t == 2 && outil);
    if (entier && std::find(tailles.begin(), tailles.end(), t) == tailles.end())
      tailles.push_back(t);
  }
  return tailles;
}

class Correcteur {
 public:
  Correcteur(const std::vector<std::string>& noms, const std::vector<std::string>& stricts) {
    // Strict terms first: of two with one form the later wins, and a name never displaces one.
    for (const std::string& terme : stricts) {
      std::u32string forme = plat_u32(terme);
      if (forme.size() < FORME_MIN_STRICT) continue;
      const bool elide = elision(socle::rogner_debut(terme)) > 0;
      for (const std::size_t taille : tailles_entieres(terme))
        entiers(taille, elide).formes[forme] = terme;
      (elide ? exacts_courts_ : exacts_pleins_).erase(forme);
      (elide ? exacts_pleins_ : exacts_courts_)[std::move(forme)] = terme;
      vide_ = false;
    }
    for (const std::string& nom : noms) {
      std::u32string forme = plat_u32(nom);
      if (forme.size() < FORME_MIN_NOM) continue;
      const bool elide = elision(socle::rogner_debut(nom)) > 0;
      for (const std::size_t taille : tailles_entieres(nom))
        entiers(taille, elide).formes.emplace(forme, nom);
      const std::size_t n = forme.size();
      Lettres lettres(forme);
      cibles_.push_back({nom, socle::Reference(std::move(forme)), lettres, elide,
                         std::max<std::size_t>(2, n / 3), n <= FORME_COURTE ? SEUIL_COURT : SEUIL});
      vide_ = false;
    }
    std::stable_sort(entiers_.begin(), entiers_.end(),
                     [](const Entiers& x, const Entiers& y) { return x.taille > y.taille; });
  }

  bool vide() const { return vide_; }

  std::string corriger(std::string_view texte) const {
    const std::vector<Jeton> jetons = jetons_de(texte);
    std::vector<Remplacement> remplacements;
    for (std::size_t i = 0; i < jetons.size();) {
      const std::optional<Candidat> trouve = meilleur(jetons, i);
      if (!trouve) {
        ++i;
        continue;
      }
      if (texte.substr(trouve->debut, trouve->fin - trouve->debut) != trouve->remplacement)
        remplacements.push_back({trouve->debut, trouve->fin, trouve->remplacement});
      i += trouve->taille;
    }
    std::string sortie(texte);
    for (auto r = remplacements.rbegin(); r != remplacements.rend(); ++r)
      sortie.replace(r->debut, r->fin - r->debut, r->texte);
    return sortie;
  }

 private:
  struct Candidat {
    double score;
    std::size_t taille, debut, fin;
    std::string_view remplacement;
  };
  struct Remplacement {
    std::size_t debut, fin;
    std::string_view texte;
  };

  Entiers& entiers(std::size_t taille, bool elide) {
    for (Entiers& e : entiers_)
      if (e.taille == taille && e.elide == elide) return e;
    return entiers_.emplace_back(Entiers{taille, elide, {}});
  }

  static bool blanc_entre(const std::vector<Jeton>& jetons, std::size_t i, std::size_t taille) {
    for (std::size_t k = i; k + 1 < i + taille; ++k)
      if (!jetons[k].blanc_apres) return false;
    return true;
  }

  static std::u32string forme(const std::vector<Jeton>& jetons, std::size_t i, std::size_t taille,
                              bool elide) {
    std::u32string f = jetons[i].forme_selon(elide);
    for (std::size_t k = i + 1; k < i + taille; ++k) f += jetons[k].forme;
    return f;
  }

  /// How token `i` is read for an entry: with its elided word when the entry opens with one;
  /// otherwise without it, then with it, which wins only by matching better («l'Avoine» heard
  /// for «Lavoine», while «d'Orvane» keeps its «d'»).
  static std::span<const bool> lectures(const Jeton& jeton, bool elide) {
    static constexpr bool AVEC[] = {true}, SANS[] = {false}, SANS_PUIS_AVEC[] = {false, true};
    if (elide) return AVEC;
    return jeton.debut_court != jeton.debut ? std::span<const bool>(SANS_PUIS_AVEC) : SANS;
  }

  /// The best match of the windows that start at token `i`.
  std::optional<Candidat> meilleur(const std::vector<Jeton>& jetons, std::size_t i) const {
    for (const Entiers& e : entiers_) {
      if (i + e.taille > jetons.size() || !blanc_entre(jetons, i, e.taille)) continue;
      for (const bool elide : lectures(jetons[i], e.elide)) {
        const auto trouve = e.formes.find(forme(jetons, i, e.taille, elide));
        if (trouve != e.formes.end())
          return Candidat{1.0, e.taille, jetons[i].debut_selon(elide), jetons[i + e.taille - 1].fin,
                          trouve->second};
      }
    }
    std::optional<Candidat> candidat;
    for (std::size_t taille = 1; taille <= 2 && i + taille <= jetons.size(); ++taille) {
      if (taille == 2 && (!jetons[i].blanc_apres || jetons[i].outil || jetons[i + 1].outil)) break;
      const std::size_t fin = jetons[i + taille - 1].fin;
      const std::u32string pleine = forme(jetons, i, taille, true);
      const std::u32string courte = forme(jetons, i, taille, false);
      const Lettres lettres_pleines(pleine), lettres_courtes(courte);
      // Two tokens together must do better than the second alone would.
      const auto seconde_aussi_bien = [&](const Cible& cible, double score) {
        if (taille == 1) return false;
        for (const bool elide : lectures(jetons[i + 1], cible.elide))
          if (cible.forme.ratio(jetons[i + 1].forme_selon(elide)) >= score) return true;
        return false;
      };

      const auto exact = [&]() -> std::optional<Candidat> {
        for (const bool pleins : {true, false}) {
          const ParForme& exacts = pleins ? exacts_pleins_ : exacts_courts_;
          for (const bool elide : lectures(jetons[i], pleins)) {
            const auto trouve = exacts.find(elide ? pleine : courte);
            // A first token that reads as nothing («-») leaves the match to the second alone.
            if (trouve != exacts.end() && !(taille == 2 && jetons[i].forme_selon(elide).empty()))
              return Candidat{1.0, taille, jetons[i].debut_selon(elide), fin, trouve->second};
          }
        }
        return std::nullopt;
      };
      if (!candidat || candidat->score < 1.0)
        if (auto trouve = exact()) candidat = trouve;

      for (const Cible& cible : cibles_) {
        const std::size_t p = cible.forme.texte().size();
        for (const bool elide : lectures(jetons[i], cible.elide)) {
          const std::u32string& f = elide ? pleine : courte;
          if ((f.size() > p ? f.size() - p : p - f.size()) > cible.tolerance) continue;
          const Lettres& lettres = elide ? lettres_pleines : lettres_courtes;
          const double borne = 2.0 * static_cast<double>(cible.lettres.communes(lettres)) /
                               static_cast<double>(f.size() + p);
          if (borne < cible.seuil || (candidat && borne <= candidat->score)) continue;
          const double score = cible.forme.ratio(f);
          if (score < cible.seuil || (candidat && score <= candidat->score)) continue;
          if (seconde_aussi_bien(cible, score)) continue;
          candidat = Candidat{score, taille, jetons[i].debut_selon(elide), fin, cible.nom};
        }
      }
    }
    return candidat;
  }

  std::vector<Cible> cibles_;
  ParForme exacts_pleins_, exacts_courts_;
  std::vector<Entiers> entiers_;
  bool vide_ = true;
};

}  // namespace

const ListeDeMots& mots_outils() {
  static const ListeDeMots liste(textes::MOTS_OUTILS);
  return liste;
}

std::string corriger_noms(std::string_view texte, const std::vector<std::string>& noms,
                          const std::vector<std::string>& stricts) {
  if (texte.empty()) return std::string(texte);
  const Correcteur correcteur(noms, stricts);
  if (correcteur.vide()) return std::string(texte);
  return correcteur.corriger(texte);
}

}  // namespace copilote
