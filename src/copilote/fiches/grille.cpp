/*
 * Builds the interview grid from the Markdown files of a folder. A heading that matches the grid
 * pattern opens a question, and the "label: value" lines below it fill its fields until another
 * heading comes. Labels go through `CHAMPS_GRILLE` to a key, and `champ` turns the key into the
 * member to fill.
 */
#include <system_error>

#include "copilote/documents/noms.hpp"
#include "copilote/fiches/fiches.hpp"
#include "copilote/fiches/markdown.hpp"
#include "copilote/fiches/motifs.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

// Any key other than the first three falls to `relance`, so a new key in `CHAMPS_GRILLE` needs its
// own branch here.
std::optional<std::string>* champ(QuestionGrille& question, std::string_view cle) {
  if (cle == "cherche") return &question.cherche;
  if (cle == "bon") return &question.bon;
  if (cle == "alerte") return &question.alerte;
  return &question.relance;
}

/// The key of a field line's label, when it is one of the grid's.
std::optional<std::string_view> cle_du_libelle(std::string_view libelle) {
  // Only the label is lowered, so the names in `CHAMPS_GRILLE` must be in lower case to be found.
  const std::string bas = socle::minuscules(socle::rogner(libelle));
  for (const auto& [nom, cle] : CHAMPS_GRILLE)
    if (bas == nom) return cle;
  return std::nullopt;
}

void lire_fichier(const fs::path& fichier, const std::string& texte,
                  std::vector<QuestionGrille>& grille) {
  // An index rather than a pointer, since adding a question may move the whole vector.
  std::size_t courante = 0;
  bool ouverte = false;
  std::optional<std::string> document;
  for (std::string_view ligne : socle::lignes(texte)) {
    // Tested before the plain "#" case, which would close the question instead of opening one.
    if (const auto titre = motif_grille().au_debut(ligne)) {
      if (!document) document = nom_document(fichier);
      QuestionGrille question;
      question.question = socle::rogner(socle::rogner(titre->groupe(1)), "«» ");
      question.document = *document;
      grille.push_back(std::move(question));
      courante = grille.size() - 1;
      ouverte = true;
      continue;
    }
    if (socle::commence_par(ligne, "#")) {
      ouverte = false;
      continue;
    }
    // Only the first colon separates: "Bon : ratio 3:1" keeps "ratio 3:1" as its value.
    const std::size_t deux_points = ligne.find(':');
    if (!ouverte || deux_points == std::string_view::npos) continue;
    const auto cle = cle_du_libelle(ligne.substr(0, deux_points));
    const std::string_view valeur = socle::rogner(ligne.substr(deux_points + 1));
    // A value still holding the placeholder leaves the field unset and out of `ordre`.
    if (!cle || valeur.find(A_REMPLIR) != std::string_view::npos) continue;
    QuestionGrille& question = grille[courante];
    std::optional<std::string>& place = *champ(question, *cle);
    // A repeated label replaces the value but keeps its first position, so `ordre` holds each key
    // once.
    if (!place) question.ordre.push_back(*cle);
    place = std::string(valeur);
  }
}

}  // namespace

std::vector<QuestionGrille> grille_des_documents(const fs::path& dossier,
                                                 const SiIllisible& si_illisible) {
  std::vector<QuestionGrille> grille;
  std::error_code erreur;
  if (!fs::is_directory(dossier, erreur)) return grille;
  for (const fs::path& fichier : fichiers_markdown(dossier)) {
    if (const auto texte = texte_markdown(fichier, si_illisible))
      lire_fichier(fichier, *texte, grille);
  }
  return grille;
}

}  // namespace copilote
