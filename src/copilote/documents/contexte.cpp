/*
 * Decides whether the knowledge text fits in the AI instructions and, when it does not, reduces it
 * to an outline. The limit comes from the environment or from a table keyed by engine, and is
 * looked up again at each check. The outline relies on the document header lines that
 * `charger_connaissances` writes.
 */
#include "copilote/documents/contexte.hpp"

#include <limits>
#include <optional>
#include <vector>

#include "copilote/documents/tables.hpp"
#include "copilote/textes.hpp"
#include "hote/environnement.hpp"
#include "moteurs/config.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::string_view ENTETE_DOCUMENT = "===== Document : ";
constexpr std::size_t LIGNES_DU_SOMMAIRE = 400;

// The search resumes after the inserted text, so a replacement containing `quoi` does not loop.
std::string remplacer_tout(std::string texte, std::string_view quoi, std::string_view par) {
  for (std::size_t i = texte.find(quoi); i != std::string::npos;
       i = texte.find(quoi, i + par.size()))
    texte.replace(i, quoi.size(), par);
  return texte;
}

/// The whole number that `texte` writes in decimal, as the interpreter's `int` reads it: an
/// optional sign, underscores between digits, white space around; none for anything else. A
/// number beyond the range saturates.
std::optional<std::int64_t> entier_decimal(std::string_view texte) {
  std::string_view reste = socle::rogner(texte);
  bool negatif = false;
  if (!reste.empty() && (reste.front() == '+' || reste.front() == '-')) {
    negatif = reste.front() == '-';
    reste.remove_prefix(1);
  }
  // Refuses a lone sign and a leading or trailing underscore: "1_000" gives 1000, "_5" and "+"
  // give none.
  if (reste.empty() || reste.front() == '_' || reste.back() == '_') return std::nullopt;
  constexpr std::int64_t MAXIMUM = std::numeric_limits<std::int64_t>::max();
  std::int64_t valeur = 0;
  char precedent = 0;
  for (char c : reste) {
    if (c == '_') {
      if (precedent == '_') return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      const int chiffre = c - '0';
      // The test comes before the multiplication, so it cannot overflow. Once at the maximum, the
      // value stays there for the remaining digits.
      valeur = valeur > (MAXIMUM - chiffre) / 10 ? MAXIMUM : valeur * 10 + chiffre;
    } else {
      return std::nullopt;
    }
    precedent = c;
  }
  return negatif ? -valeur : valeur;
}

}  // namespace

std::int64_t limite_contexte() {
  if (const auto valeur = hote::environnement::variable("TAVELUNE_LIMITE_CONTEXTE");
      valeur && !valeur->empty())
    if (const auto limite = entier_decimal(*valeur)) return *limite;
  const std::string_view moteur = moteurs::cle_du_moteur(moteurs::moteur_actif());
  for (const auto& [cle, limite] : LIMITE_CONTEXTE)
    if (cle == moteur) return limite;
  return LIMITE_CONTEXTE_AUTRE;
}

bool contexte_trop_gros(std::string_view contexte) {
  // Compared as signed numbers because the variable may hold a negative limit, which makes even an
  // empty text too long; with 0, only an empty text fits.
  return static_cast<std::int64_t>(socle::longueur(contexte)) > limite_contexte();
}

std::string sommaire_des_documents(std::string_view contexte) {
  std::vector<std::string> lignes;
  for (std::string_view ligne : socle::lignes(contexte)) {
    if (socle::commence_par(ligne, ENTETE_DOCUMENT)) {
      // "===== Document : tarifs.md =====" becomes "- tarifs.md". Documents are listed even beyond
      // the line cap, so none goes missing from the outline.
      lignes.push_back(
          remplacer_tout(std::string(socle::rogner(ligne, "= ")), "Document : ", "- "));
    } else if (socle::commence_par(ligne, "#") && lignes.size() < LIGNES_DU_SOMMAIRE) {
      // "## Prix" becomes "    Prix": the heading level is lost, and each heading sits at the same
      // depth under its document.
      lignes.push_back("    " + std::string(socle::rogner(socle::rogner_debut(ligne, "#"))));
    }
  }
  return std::string(textes::PREFACE_SOMMAIRE) + socle::joindre(lignes, "\n");
}

}  // namespace copilote
