/*
 * Names, serialises and keeps track of the live cards sent to the page. Free functions give a card
 * its genre word, its key and its JSON record, and `Tableau` holds the shared state behind one
 * mutex. A card choice reads `vidages`, asks `a_rappeler` for cards, stores the recalled keys with
 * `rappels`, then goes through `rappeler` and `poser`. `poser` numbers the block, and what it
 * records for a final block decides the later answers of `vue` and `a_rappeler`.
 */
#include "copilote/direct/tableau.hpp"

#include <algorithm>

#include "copilote/direct/tables.hpp"

namespace copilote {

bool sans_doublon(std::string_view genre) {
  return std::ranges::find(GENRES_SANS_DOUBLON, genre) != GENRES_SANS_DOUBLON.end();
}

std::string_view nom_du_genre(Genre genre) {
  switch (genre) {
    case Genre::fiche:
      return "fiche";
    case Genre::type:
      return "type";
    case Genre::documents:
      break;
  }
  // Reached by `documents` through its break, and by a value outside the enumeration, so the
  // function always returns a word.
  return "documents";
}

std::string cle_de_carte(std::string_view genre, std::string_view titre) {
  std::string cle(genre);
  cle += '|';
  cle += titre;
  return cle;
}

std::string_view CarteDirecte::genre() const {
  return absente ? "absent" : nom_du_genre(carte.genre);
}

socle::Json en_json(const CarteDirecte& montree) {
  const Carte& c = montree.carte;
  socle::Json objet = socle::Json::object();
  objet["genre"] = montree.genre();
  objet["titre"] = c.titre;
  // An absent card has an empty keyword list and no `score`, so a reader must not expect that
  // field on every card.
  if (montree.absente) {
    objet["mots_cles"] = socle::Json::array();
    objet["reponse"] = c.reponse;
  } else {
    // A documents card always carries `source`, empty when unknown; a `type` card carries it only
    // when it has one.
    if (c.genre == Genre::documents) objet["source"] = c.source.value_or("");
    objet["reponse"] = c.reponse;
    objet["mots_cles"] = c.mots_cles;
    objet["score"] = c.score;
    if (c.genre == Genre::type) {
      objet["pack"] = c.pack.value_or("");
      if (c.faits) objet["faits"] = *c.faits;
      if (c.source) objet["source"] = *c.source;
    }
  }
  if (montree.trame) objet["trame"] = true;
  objet["cle"] = montree.cle;
  objet["demande"] = montree.demande;
  return objet;
}

socle::Json en_json(const std::vector<CarteDirecte>& cartes) {
  socle::Json liste = socle::Json::array();
  for (const CarteDirecte& carte : cartes) liste.push_back(en_json(carte));
  return liste;
}

std::int64_t Tableau::direct_id() const {
  std::lock_guard garde(verrou_);
  return direct_id_;
}

bool Tableau::vue(const std::string& cle) const {
  std::lock_guard garde(verrou_);
  return fiches_vues_.contains(cle);
}

bool Tableau::a_rappeler(const std::string& cle, double score) const {
  std::lock_guard garde(verrou_);
  if (!fiches_vues_.contains(cle)) return false;
  const auto meilleur = scores_vus_.find(cle);
  // With a best score of 0.62 the bar is 0.72: a score of 0.70 is recalled, 0.75 is shown again.
  return score < (meilleur == scores_vus_.end() ? 0.0 : meilleur->second) + MARGE_REVUE;
}

void Tableau::rappels(std::set<std::string> cles) {
  std::lock_guard garde(verrou_);
  rappels_ = std::move(cles);
}

std::set<std::string> Tableau::rappels() const {
  std::lock_guard garde(verrou_);
  return rappels_;
}

std::optional<std::int64_t> Tableau::rappel_replique() const {
  std::lock_guard garde(verrou_);
  return rappel_replique_;
}

std::uint64_t Tableau::vidages() const {
  std::lock_guard garde(verrou_);
  return vidages_;
}

std::optional<std::vector<std::string>> Tableau::rappeler(bool final, std::uint64_t vidages) {
  std::lock_guard garde(verrou_);
  // The count differs once `vider` has run, so keys chosen for the former exchange are refused. An
  // empty list, by contrast, means that the choice stands with nothing recalled.
  if (vidages != vidages_) return std::nullopt;
  if (!final) return std::vector<std::string>{};
  // Has to run before the final `poser`, which moves `direct_id_` on to the next block.
  if (!rappels_.empty()) rappel_replique_ = direct_id_;
  // A std::set of UTF-8 texts is already in code-point order.
  return std::vector<std::string>(rappels_.begin(), rappels_.end());
}

std::optional<std::int64_t> Tableau::poser(const std::vector<CarteDirecte>& cartes, bool final) {
  std::vector<std::string> signature;
  for (const CarteDirecte& carte : cartes) signature.push_back(carte.cle);
  std::lock_guard garde(verrou_);
  if (!final) {
    if (cartes.empty() || signature == direct_signature_) return std::nullopt;
    direct_signature_ = std::move(signature);
    // The number does not move: later partial blocks and the final one replace this block under
    // the same number.
    return direct_id_;
  }
  // Nothing is on the page to replace, but the utterance still uses up its number.
  if (cartes.empty() && direct_signature_.empty()) {
    ++direct_id_;
    return std::nullopt;
  }
  for (const CarteDirecte& carte : cartes) {
    // Absent and documents cards are not recorded, so they can be shown again in a later block.
    if (!sans_doublon(carte.genre())) continue;
    fiches_vues_[carte.cle] = direct_id_;
    // A new key starts at 0.0, and the maximum keeps a weaker later showing from lowering the bar.
    double& meilleur = scores_vus_[carte.cle];
    meilleur = std::max(meilleur, carte.carte.score);
  }
  direct_signature_.clear();
  // Returns the number of this block, then advances. With no cards it still returns one, so that
  // the partial block on the page can be replaced.
  return direct_id_++;
}

std::vector<std::string> Tableau::direct_signature() const {
  std::lock_guard garde(verrou_);
  return direct_signature_;
}

std::map<std::string, std::int64_t> Tableau::fiches_vues() const {
  std::lock_guard garde(verrou_);
  return fiches_vues_;
}

std::map<std::string, double> Tableau::scores_vus() const {
  std::lock_guard garde(verrou_);
  return scores_vus_;
}

void Tableau::vider() {
  std::lock_guard garde(verrou_);
  direct_signature_.clear();
  fiches_vues_.clear();
  scores_vus_.clear();
  rappels_.clear();
  rappel_replique_.reset();
  // Makes a `rappeler` whose choice began before this reset return none.
  ++vidages_;
}

void Tableau::oublier_signature() {
  std::lock_guard garde(verrou_);
  direct_signature_.clear();
}

}  // namespace copilote
