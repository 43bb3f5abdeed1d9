/*
 * Builds the index that a matcher compares speech with, and words the status line that says what
 * it holds. construire_index first reads the folder's prepared answers, passages and, when
 * recruiting, its interview grid, along with the mode's packs. Only if something was found does it
 * fetch the shared embedding model and let one function per kind of content fill its part of the
 * Index. Each of them collects texts in a list, embeds them in one call, and keeps side lists in
 * the same order, so that a matrix row leads back to its source. Between steps, etape checks for a
 * stop and abandons the work by an exception.
 */
#include "copilote/rapprocheur/index.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>

#include "analyse/mots.hpp"
#include "copilote/documents/noms.hpp"
#include "copilote/langue/formes.hpp"
#include "copilote/rapprocheur/cache_vecteurs.hpp"
#include "copilote/rapprocheur/variantes.hpp"
#include "hote/trace.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

/// Thrown between two steps once the matcher is stopped: the work ends there, quietly.
struct Arrete {};

// The exception unwinds to construire_index, which drops the half-built index and returns null
// without a status. A stop is seen only between steps: a step already running goes on to its end.
void etape(const Construction& c) {
  if (c.arret.stop_requested()) throw Arrete{};
}

/// Prints a file that cannot be read once per indexing; the file is then left out.
class Illisibles {
 public:
  // The callback captures this object, so it must not be called once the Illisibles is gone;
  // construire_index keeps both in one scope.
  SiIllisible rappel() {
    return [this](const std::filesystem::path& fichier, std::exception_ptr erreur) {
      // Several readers go through the same folder with this callback, so one bad file can be
      // reported more than once; insert gives false from the second time on.
      if (!vus_.insert(fichier).second) return;
      std::fprintf(stderr, "Fichier illisible, ignoré : %s\n",
                   socle::texte_du_chemin(fichier).c_str());
      hote::trace::imprimer(erreur);
    };
  }

 private:
  std::set<std::filesystem::path> vus_;
};

/// The Markdown file names of the folder itself, without case, as Windows compares them.
std::set<std::string> fichiers_md(const std::filesystem::path& dossier) {
  std::set<std::string> noms;
  std::error_code erreur;
  if (!std::filesystem::is_directory(dossier, erreur)) return noms;
  // The error_code forms keep a folder that cannot be listed from throwing: an error ends the
  // loop, and the names gathered so far are returned.
  for (std::filesystem::directory_iterator it(dossier, erreur), fin; !erreur && it != fin;
       it.increment(erreur)) {
    const std::string nom = socle::minuscules(socle::texte_du_chemin(it->path().filename()));
    if (socle::finit_par(nom, ".md")) noms.insert(nom);
  }
  return noms;
}

// A pack is left out whole when the folder itself holds a Markdown file of the same name, case
// aside: "Vente.md" in the folder hides a pack "vente.md".
std::vector<Entree> reponses_types(const std::string& mode, const std::filesystem::path& dossier,
                                   const SiIllisible& si_illisible) {
  const std::set<std::string> ajoutees = fichiers_md(dossier);
  std::vector<Entree> types;
  std::set<std::string> vues;
  for (const auto& pack : packs_du_mode(mode)) {
    if (ajoutees.contains(socle::minuscules(socle::texte_du_chemin(pack.filename())))) continue;
    const std::string titre = titre_pack(pack);
    for (Entree& entree : reponses_preparees(pack, si_illisible)) {
      // Questions are compared in normal form, across packs and within one; the first met, in the
      // order of packs_du_mode, is kept.
      if (!vues.insert(normaliser(entree.question)).second) continue;
      entree.pack = titre;
      types.push_back(std::move(entree));
    }
  }
  return types;
}

// Questions and variants share one matrix, and proprietaires gives the entry of each row. Entry 0
// with two variants followed by entry 1 with none gives the owners 0, 0, 0, 1. The intents are
// kept per entry, not per row.
void indexer_entrees(Index& index, const ModeleSens& modele) {
  std::vector<std::string> textes;
  for (std::size_t i = 0; i < index.entrees.size(); ++i) {
    const Entree& entree = index.entrees[i];
    textes.push_back(entree.question);
    index.proprietaires.push_back(i);
    if (entree.variantes)
      for (const auto& variante : *entree.variantes) {
        textes.push_back(variante);
        index.proprietaires.push_back(i);
      }
    index.intentions_entrees.push_back(intentions_de(entree.question));
  }
  index.vecteurs = modele.plonger(textes);
}

void indexer_passages(Index& index, const ModeleSens& modele) {
  std::vector<std::string> textes;
  for (std::size_t i = 0; i < index.passages.size(); ++i) {
    const Passage& passage = index.passages[i];
    for (const std::string* texte : {&passage.titre, &passage.cle}) {
      // An empty text gets no row, so row numbers drift from passage numbers: a passage with a
      // title alone, then one with both texts, gives the owners 0, 1, 1.
      if (texte->empty()) continue;
      textes.push_back(*texte);
      index.proprietaires_passages.push_back(i);
    }
    // Called for each passage, even when its key is empty, so that the nth word set belongs to the
    // nth passage.
    index.mots_passages.ajouter(mots_distinctifs(passage.cle));
    index.mots_longs.ajouter(mots_longs(passage.cle));
  }
  index.vecteurs_passages = modele.plonger(textes);
  // With 3 passages the threshold stays at 2; with 10 it is 5, so a word becomes common from its
  // sixth passage.
  index.seuil_communs = std::max<std::size_t>(2, index.passages.size() / 2);
}

void indexer_phrases(Index& index, const ModeleSens& modele) {
  std::vector<PhraseDocument> phrases;
  for (const Passage& passage : index.passages)
    for (std::string& texte : phrases_du_texte(passage.texte))
      phrases.push_back({passage.document, passage.titre, std::move(texte)});
  if (phrases.empty()) return;
  std::vector<std::string> textes;
  std::map<std::pair<std::string, std::string>, std::size_t> numeros;
  for (const auto& phrase : phrases) {
    // A section is one pair of document and title. A new pair takes the next free number, while
    // passages that share both fall into the same section even when they are not adjacent.
    const auto [place, nouvelle] =
        numeros.try_emplace({phrase.document, phrase.titre}, index.sections.size());
    if (nouvelle) index.sections.emplace_back();
    // textes.size() is the number of the current sentence only until its text is pushed below, so
    // the lines that use it must stay above that push.
    index.sections[place->second].push_back(textes.size());
    index.section_phrases.push_back(place->second);
    if (phrase.document == "CV" && index.premieres_du_cv.size() < 2)
      index.premieres_du_cv.push_back(textes.size());
    textes.push_back(phrase.titre.empty() ? phrase.texte : phrase.titre + ". " + phrase.texte);
    const std::string mots = phrase.titre + " " + phrase.texte;
    index.mots_phrases.ajouter(mots_distinctifs(mots));
    index.mots_entiers.ajouter(mots_entiers(mots));
    index.dans_le_cv.push_back(phrase.document == "CV" ? 1.0 : 0.0);
  }
  index.vecteurs_phrases = modele.plonger(textes);
  // Read before phrases is moved away. 40 sentences give 3, the minimum, and 200 give 10.
  index.seuil_rares = std::max<std::size_t>(3, phrases.size() / 20);
  index.phrases = std::move(phrases);
}

void indexer_types(Index& index, std::vector<Entree> types, const ModeleSens& modele,
                   const std::filesystem::path& cache) {
  std::vector<std::string> questions;
  for (const auto& type : types) {
    questions.push_back(type.question);
    index.sens_types.push_back(mots_distinctifs(analyse::elargir(type.question)));
  }
  // The cache needs a list that is not empty, which the caller checks. The rows follow the order
  // of types, which is moved only once its questions are copied.
  index.vecteurs_types = vecteurs_en_cache(modele, questions, cache);
  index.types = std::move(types);
}

void indexer_grille(Index& index, std::vector<QuestionGrille> grille, const ModeleSens& modele) {
  std::vector<std::string> questions;
  for (const auto& question : grille) {
    questions.push_back(question.question);
    index.mots_grille.ajouter(mots_entiers(question.question));
  }
  index.vecteurs_grille = modele.plonger(questions);
  index.grille = std::move(grille);
}

}  // namespace

// Counts just the first kind that is not empty, prepared answers before passages before pack
// answers: 3 answers and 12 passages are announced as 3 answers.
std::string statut_pret(const Index& index) {
  const auto dire = [](std::size_t n, std::string_view un, std::string_view plusieurs) {
    return fmt::format("{} {}", n, n == 1 ? un : plusieurs);
  };
  if (!index.entrees.empty())
    return dire(index.entrees.size(), "réponse préparée prête à s'afficher",
                "réponses préparées prêtes à s'afficher");
  if (!index.passages.empty())
    return dire(index.passages.size(), "passage de tes documents prêt à s'afficher",
                "passages de tes documents prêts à s'afficher");
  return dire(index.types.size(), "réponse type prête à s'afficher",
              "réponses types prêtes à s'afficher");
}

std::shared_ptr<const Index> construire_index(const Construction& c) {
  try {
    auto index = std::make_shared<Index>();
    index->mode = c.mode;
    Illisibles illisibles;
    const SiIllisible si_illisible = illisibles.rappel();
    std::vector<Entree> entrees = reponses_preparees(c.dossier, si_illisible);
    index->passages = passages_des_documents(c.dossier, si_illisible);
    std::vector<Entree> types = reponses_types(c.mode, c.dossier, si_illisible);
    std::vector<QuestionGrille> grille;
    if (c.mode == "recrutement") grille = grille_des_documents(c.dossier, si_illisible);
    if (entrees.empty() && index->passages.empty() && types.empty() && grille.empty())
      return nullptr;
    etape(c);
    // The index holds its own share of the model, which keeps the reference below valid even if
    // the process lets its share go meanwhile.
    index->modele = modele_sens_partage(c.sur_statut);
    const ModeleSens& modele = *index->modele;
    etape(c);
    if (!entrees.empty()) {
      // An AI request under way is not cut short: what it brings is cached before the stop.
      index->entrees = enrichir_preparees(entrees, c.sur_statut, c.cache);
      etape(c);
      indexer_entrees(*index, modele);
    }
    etape(c);
    if (!index->passages.empty()) {
      indexer_passages(*index, modele);
      etape(c);
      indexer_phrases(*index, modele);
    }
    etape(c);
    if (!types.empty()) indexer_types(*index, std::move(types), modele, c.cache);
    etape(c);
    if (!grille.empty()) indexer_grille(*index, std::move(grille), modele);
    // A stop that came during the last step still yields nothing, rather than an index nobody
    // waits for.
    etape(c);
    return index;
  } catch (const Arrete&) {
    // Caught ahead of the general handler, which would report a plain stop as a failure.
    return nullptr;
  } catch (...) {
    hote::trace::imprimer(std::current_exception());
    c.sur_statut(INDISPONIBLE);
    return nullptr;
  }
}

}  // namespace copilote
