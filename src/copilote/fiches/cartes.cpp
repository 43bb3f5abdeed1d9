/*
 * Turns Markdown card files into prepared answers, and writes a learned answer as a card that the
 * same reader takes back. `lire_fichier` gathers the lines under each heading and hands them to
 * `fermer`, which yields no entry, one entry, or one per line. The gathered lines are views into
 * the file's text, so that text must outlive the reading; the entries keep their own copies.
 */
#include <fmt/format.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "copilote/fiches/fiches.hpp"
#include "copilote/fiches/markdown.hpp"
#include "copilote/fiches/motifs.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

/// The line under the title of a learned answer; hidden where the Markdown is shown.
constexpr std::string_view MARQUE_APPRISE = "<!-- réponse apprise -->";

// Each guillemet takes two bytes in UTF-8, hence the comparison and the skip by two. Spaces inside
// the marks go with the final trim: "« Quel prix ? »" gives "Quel prix ?".
std::string sans_guillemets(std::string_view titre) {
  std::string sortie;
  for (std::size_t i = 0; i < titre.size();) {
    if (titre.substr(i, 2) == "«" || titre.substr(i, 2) == "»") {
      i += 2;
      continue;
    }
    sortie += titre[i++];
  }
  return std::string(socle::rogner(sortie));
}

// Empty pieces are dropped: "prix; ;tarif" gives "prix" and "tarif". For the last piece `fin` is
// npos, and `substr` cuts the oversized length down to the end of the list.
std::vector<std::string> mots_cles_de(std::string_view liste) {
  std::vector<std::string> mots;
  std::size_t debut = 0;
  while (true) {
    const std::size_t fin = liste.find(';', debut);
    const std::string_view morceau = socle::rogner(liste.substr(debut, fin - debut));
    if (!morceau.empty()) mots.emplace_back(morceau);
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  return mots;
}

/// One entry per line when every line (two at least) has the form of `motif`.
bool couper_en_lignes(const std::vector<std::string_view>& lignes, const socle::Motif& motif,
                      std::vector<Entree>& entrees) {
  if (lignes.size() < 2) return false;
  // Entries are collected apart so that a mismatch on a later line leaves `entrees` untouched, and
  // `fermer` can try the next form or keep the card whole.
  std::vector<Entree> coupees;
  for (std::string_view ligne : lignes) {
    const auto trouve = motif.chercher(ligne);
    if (!trouve) return false;
    Entree entree;
    entree.question = trouve->groupe(1);
    entree.reponse = trouve->groupe(2);
    coupees.push_back(std::move(entree));
  }
  for (Entree& entree : coupees) entrees.push_back(std::move(entree));
  return true;
}

/// A card written by `fiche_apprise`: its lines are its answer, whatever their form.
bool fermer_apprise(const std::optional<std::string>& titre,
                    const std::vector<std::string_view>& lignes, std::vector<Entree>& entrees) {
  // The mark counts only on the line right after the title; a blank line between them makes this
  // an ordinary card.
  if (lignes.empty() || socle::rogner(lignes.front()) != MARQUE_APPRISE) return false;
  std::vector<std::string_view> reponse;
  for (std::size_t i = 1; i < lignes.size(); ++i)
    if (const std::string_view ligne = socle::rogner(lignes[i]); !ligne.empty())
      reponse.push_back(ligne);
  if (titre && !titre->empty() && !reponse.empty()) {
    Entree entree;
    entree.question = sans_guillemets(*titre);
    entree.reponse = socle::joindre(reponse, "\n");
    entrees.push_back(std::move(entree));
  }
  // True even when nothing was added: the mark alone settles that the card is a learned one, and
  // `fermer` must not read its lines in another way.
  return true;
}

// Learned cards are tried first, because the keywords, placeholder and line-splitting rules below
// would alter or drop an answer that has to be kept as it was given.
void fermer(const std::optional<std::string>& titre, const std::vector<std::string_view>& lignes,
            std::vector<Entree>& entrees) {
  if (fermer_apprise(titre, lignes, entrees)) return;
  std::vector<std::string_view> reponse;
  std::optional<std::string_view> mots_cles;
  for (std::string_view brute : lignes) {
    const std::string_view ligne = socle::rogner(brute);
    if (ligne.empty()) continue;
    // A keywords line is kept out of the answer, and the last one wins when there are several.
    if (const auto trouve = motif_mots_cles_fiche().chercher(ligne))
      mots_cles = trouve->groupe(1);
    else
      reponse.push_back(ligne);
  }
  // Text outside a "### " card arrives here without a title and is ignored, as is a card with no
  // answer line.
  if (!titre || titre->empty() || reponse.empty()) return;
  // One placeholder in any answer line drops the whole card, so a half-filled answer is not
  // offered.
  for (std::string_view ligne : reponse)
    if (ligne.find(A_REMPLIR) != std::string_view::npos) return;
  // The question form is tried before the rubric form, and all the lines must share one form.
  // Entries made this way replace the card's title with their own questions and do not receive its
  // keywords.
  if (couper_en_lignes(reponse, motif_ligne_question(), entrees) ||
      couper_en_lignes(reponse, motif_ligne_rubrique(), entrees))
    return;
  Entree entree;
  entree.question = sans_guillemets(*titre);
  entree.reponse = socle::joindre(reponse, "\n");
  if (mots_cles) entree.mots_cles = mots_cles_de(*mots_cles);
  entrees.push_back(std::move(entree));
}

void lire_fichier(const std::string& texte, std::vector<Entree>& entrees) {
  std::optional<std::string> titre;
  std::vector<std::string_view> lignes;
  for (std::string_view ligne : socle::lignes(texte)) {
    // Any line starting with "#" ends the current card, but only "### " opens another: "## Tarifs"
    // or "#### Note" leaves the lines that follow without a title.
    if (!socle::commence_par(ligne, "#")) {
      lignes.push_back(ligne);
      continue;
    }
    // The finished card must be closed before `titre` changes, or its lines would go under the
    // next title.
    fermer(titre, lignes, entrees);
    lignes.clear();
    if (socle::commence_par(ligne, "### "))
      titre = std::string(socle::rogner(ligne.substr(4)));
    else
      titre.reset();
  }
  // No heading follows the last card, so it is closed here.
  fermer(titre, lignes, entrees);
}

// The error code keeps a missing or unreachable path from throwing; it is simply not a folder, and
// is then accepted only if it counts as a Markdown file.
std::vector<fs::path> fichiers_de_fiches(const fs::path& dossier) {
  std::error_code erreur;
  if (fs::is_directory(dossier, erreur)) return fichiers_markdown(dossier);
  if (est_markdown(dossier)) return {dossier};
  return {};
}

}  // namespace

std::string fiche_apprise(std::string_view question, std::string_view reponse) {
  const std::string sans = sans_guillemets(question);
  // Splitting into words and joining with single spaces keeps the title on one line, even if the
  // question holds line breaks, which would otherwise push the mark away from its place.
  std::string fiche =
      fmt::format("### « {} »\n{}\n", socle::joindre(socle::mots(sans), " "), MARQUE_APPRISE);
  for (std::string_view ligne : socle::lignes(socle::rogner(reponse))) {
    // Only a line that begins with "#" ends a card: set in by one space, it stays text.
    if (socle::commence_par(ligne, "#")) fiche += ' ';
    fiche += ligne;
    fiche += '\n';
  }
  return fiche;
}

std::vector<Entree> reponses_preparees(const fs::path& dossier, const SiIllisible& si_illisible) {
  std::vector<Entree> entrees;
  for (const fs::path& fichier : fichiers_de_fiches(dossier)) {
    if (const auto texte = texte_markdown(fichier, si_illisible)) lire_fichier(*texte, entrees);
  }
  return entrees;
}

}  // namespace copilote
