#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "copilote/fiches/fiches.hpp"
#include "copilote/rapprocheur/matrice.hpp"
#include "copilote/rapprocheur/modele_sens.hpp"
#include "copilote/rapprocheur/mots_inverses.hpp"

namespace copilote {

/// A sentence of a passage, with its passage's document and title.
struct PhraseDocument {
  std::string document;
  std::string titre;
  std::string texte;
};

/// Everything a matcher compares with what is said, for one knowledge folder and one mode.
/// Built whole by one thread, then only read: queries need no lock. Whatever depends on the
/// index alone (word sets, their counts, intents) is computed here once.
struct Index {
  std::string mode;
  std::shared_ptr<const ModeleSens> modele;

  // Prepared answers: a row for each question, then one for each of its variants.
  std::vector<Entree> entrees;
  std::vector<std::vector<std::string>> intentions_entrees;
  Matrice vecteurs;
  std::vector<std::size_t> proprietaires;

  // Passages: a row for the title and one for the key, each when not empty.
  std::vector<Passage> passages;
  Matrice vecteurs_passages;
  std::vector<std::size_t> proprietaires_passages;
  MotsInverses mots_passages;     ///< distinctive words of each key
  MotsInverses mots_longs;        ///< long-word stems of each key
  std::size_t seuil_communs = 2;  ///< a word in more passages than this is common

  // Document sentences.
  std::vector<PhraseDocument> phrases;
  Matrice vecteurs_phrases;
  MotsInverses mots_phrases;    ///< distinctive words of title and text
  MotsInverses mots_entiers;    ///< whole words of title and text
  std::size_t seuil_rares = 3;  ///< a word in at most this many sentences is rare
  std::vector<double> dans_le_cv;
  std::vector<std::size_t> section_phrases;        ///< the section of each sentence
  std::vector<std::vector<std::size_t>> sections;  ///< the sentences of each section
  std::vector<std::size_t> premieres_du_cv;        ///< the first two sentences of "CV"

  // Pack answers, one per distinct normal-form question.
  std::vector<Entree> types;
  Matrice vecteurs_types;
  std::vector<Traits> sens_types;  ///< distinctive words of each widened question

  // Interview grid (recruiting mode).
  std::vector<QuestionGrille> grille;
  Matrice vecteurs_grille;
  MotsInverses mots_grille;  ///< whole words of each question

  bool commun(const std::string& mot) const { return mots_passages.frequence(mot) > seuil_communs; }
};

/// What building an index reports, and how it is told to stop.
struct Construction {
  std::filesystem::path dossier;
  std::string mode;
  std::function<void(const std::string&)> sur_statut;  ///< silent once stopped
  std::stop_token arret;
  std::filesystem::path cache;
};

inline constexpr const char* INDISPONIBLE = "Fiches préparées indisponibles (voir erreurs.log)";

/// Builds the index of a folder, or gives nothing: nothing to index (no model is loaded and
/// nothing is said), a stop, or a failure (printed to the error stream, and INDISPONIBLE sent).
std::shared_ptr<const Index> construire_index(const Construction& construction);

/// What a ready matcher says it holds.
std::string statut_pret(const Index& index);

}  // namespace copilote
