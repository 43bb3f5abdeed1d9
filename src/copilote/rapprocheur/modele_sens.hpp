#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "copilote/rapprocheur/matrice.hpp"
#include "hote/python.hpp"

namespace copilote {

/// The multilingual sentence-embedding model; its name is also part of the pack-vector cache
/// key, so that another model never reuses these vectors.
inline constexpr std::string_view MODELE_SENS =
    "sentence-transformers/paraphrase-multilingual-MiniLM-L12-v2";

/// A loaded embedding model. Any number of threads may embed at once.
class ModeleSens {
 public:
  explicit ModeleSens(hote::Objet modele) : modele_(std::move(modele)) {}
  /// One unit row per text, in order; nothing is asked of the model for an empty list.
  Matrice plonger(const std::vector<std::string>& textes) const;
  /// The unit vector of one text.
  std::vector<float> vecteur(const std::string& texte) const;
  const hote::Objet& objet() const { return modele_; }

 private:
  hote::Objet modele_;
};

using Statut = std::function<void(const std::string&)>;

/// The process's model, loaded at the first request through the download report (which says
/// "Préparation des fiches…" at every request). A failed load keeps nothing, so the next
/// request tries again; a model class replaced meanwhile is loaded anew.
std::shared_ptr<const ModeleSens> modele_sens_partage(const Statut& sur_statut);

/// The exit hook: lets the model go while the interpreter still runs.
void oublier_modele_sens();

}  // namespace copilote
