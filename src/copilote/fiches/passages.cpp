/*
 * Cuts the documents of a folder into passages. Text is split at blank lines, then into lines and,
 * where a line is too long, into sentences; Decoupe gathers these pieces under the latest heading
 * up to TAILLE_PASSAGE. Each document gets its own Decoupe, which appends to the common result,
 * and needs a last call to fermer or its pending pieces would be lost. An unreadable document is
 * reported and the rest are still cut.
 */
#include <fmt/format.h>

#include <cstdio>
#include <exception>

#include "analyse/demandes.hpp"
#include "copilote/documents/memoire.hpp"
#include "copilote/documents/noms.hpp"
#include "copilote/fiches/fiches.hpp"
#include "copilote/fiches/motifs.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view OCTETS_BOM = "\xEF\xBB\xBF";
constexpr std::size_t PASSAGE_MINIMUM = 40;
/// A paragraph that leaves more than this pending ends its passage; less is carried on.
constexpr double FIN_DE_PARAGRAPHE = static_cast<double>(TAILLE_PASSAGE) / 3;

const socle::Motif& separateur_de_paragraphes() {
  static const socle::Motif motif(R"(\n\s*\n)");
  return motif;
}

// Rethrows the exception only to reach its message; one not derived from std::exception keeps the
// general reason.
void signaler(const fs::path& fichier, const std::exception_ptr& erreur) {
  std::string raison = "erreur inconnue";
  try {
    std::rethrow_exception(erreur);
  } catch (const std::exception& e) {
    raison = e.what();
  } catch (...) {
  }
  std::fputs(fmt::format("Passages : « {} » ne peut pas être lu ({}).\n",
                         socle::texte_du_chemin(fichier), raison)
                 .c_str(),
             stderr);
}

/// Cuts one document; the state lives from the start of the file to its end.
class Decoupe {
 public:
  // Both arguments are kept by reference and must outlive the object.
  Decoupe(const fs::path& fichier, std::vector<Passage>& passages)
      : fichier_(fichier), passages_(passages) {}

  void paragraphe(std::string_view texte) {
    std::vector<std::string_view> lignes;
    for (std::string_view ligne : socle::lignes(texte))
      if (const std::string_view l = socle::rogner(ligne); !l.empty()) lignes.push_back(l);
    std::size_t i = 0;
    // Only "#" lines at the start of a paragraph are headings; one that follows text is handled as
    // text. The pending passage is closed first, so that it keeps the title it was gathered under.
    for (; i < lignes.size() && socle::commence_par(lignes[i], "#"); ++i) {
      fermer();
      titre_ =
          std::string(socle::rogner(socle::rogner(socle::rogner_debut(lignes[i], "#")), "«» "));
      // Text under a "### " or "#### " heading yields no passage, over all following paragraphs,
      // until a heading of another level clears the flag.
      fiche_ = socle::commence_par(lignes[i], "### ") || socle::commence_par(lignes[i], "#### ");
    }
    if (fiche_) return;
    for (; i < lignes.size(); ++i) {
      // A sentence longer than the limit is not cut further, so a passage can exceed
      // TAILLE_PASSAGE.
      if (socle::longueur(lignes[i]) <= TAILLE_PASSAGE) {
        ajouter(lignes[i]);
        continue;
      }
      for (std::string_view phrase : analyse::fin_de_phrase().couper(lignes[i])) ajouter(phrase);
    }
    if (static_cast<double>(longueur_) > FIN_DE_PARAGRAPHE) fermer();
  }

  // The pending pieces are cleared before the checks, so text that is too short or unfinished is
  // dropped, not carried into the next passage. With nothing pending the call has no effect.
  void fermer() {
    const std::string joint = socle::joindre(morceaux_, "\n");
    morceaux_.clear();
    longueur_ = 0;
    const std::string texte(socle::rogner(motif_gras().remplacer(joint, "")));
    if (socle::longueur(texte) < PASSAGE_MINIMUM || texte.find(A_REMPLIR) != std::string::npos)
      return;
    if (!document_) document_ = nom_document(fichier_);
    Passage passage;
    passage.document = *document_;
    passage.titre = titre_;
    passage.texte = texte;
    passage.cle = titre_.empty() ? texte : titre_ + ". " + texte;
    passages_.push_back(std::move(passage));
  }

 private:
  /// The size test counts the pending pieces joined by spaces, without the space to come.
  void ajouter(std::string_view morceau) {
    const std::size_t n = socle::longueur(morceau);
    // With 10 pending, a piece of 5 is tested as 15, although the length then becomes 16.
    if (!morceaux_.empty() && longueur_ + n > TAILLE_PASSAGE) fermer();
    longueur_ += morceaux_.empty() ? n : n + 1;
    morceaux_.push_back(morceau);
  }

  const fs::path& fichier_;
  std::vector<Passage>& passages_;
  std::optional<std::string> document_;
  std::string titre_;
  bool fiche_ = false;
  // These are views, so the document's text must stay in place until the last fermer.
  std::vector<std::string_view> morceaux_;
  std::size_t longueur_ = 0;  ///< of the pending pieces joined by single spaces
};

}  // namespace

std::vector<Passage> passages_des_documents(const fs::path& dossier,
                                            const SiIllisible& si_illisible) {
  std::vector<Passage> passages;
  for (const DocumentLu& lu : memoire_documents().lire(dossier)) {
    if (!lu.texte) {
      if (!lu.erreur) continue;  // reported when it was met
      if (si_illisible)
        si_illisible(lu.chemin, lu.erreur);
      else
        signaler(lu.chemin, lu.erreur);
      continue;
    }
    std::string_view texte(*lu.texte);
    // Left in place, the mark would stand before a first "#" and hide that heading.
    if (socle::commence_par(texte, OCTETS_BOM)) texte.remove_prefix(OCTETS_BOM.size());
    Decoupe decoupe(lu.chemin, passages);
    for (std::string_view paragraphe : separateur_de_paragraphes().couper(texte))
      decoupe.paragraphe(paragraphe);
    decoupe.fermer();
  }
  return passages;
}

}  // namespace copilote
