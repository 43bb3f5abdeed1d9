/*
 * Turns texts into unit vectors, and keeps one loaded embedding model for the whole process.
 * modele_sens_partage loads it or hands out the one in place, and oublier_modele_sens drops the
 * process's share; both work on the same slot under one mutex. Holders of an earlier pointer keep
 * their model alive after that.
 */
#include "copilote/rapprocheur/modele_sens.hpp"

#include <mutex>
#include <optional>

#include "copilote/chemins.hpp"
#include "copilote/parole/modeles.hpp"
#include "hote/fastembed.hpp"

namespace copilote {
namespace {

constexpr const char* MESSAGE = "Préparation des fiches…";
constexpr std::string_view QUOI = "des fiches";
constexpr int TAILLE_MO = 240;

struct Charge {
  hote::Objet classe;  ///< the class it was built from, so that a replaced library reloads
  std::shared_ptr<const ModeleSens> modele;
};

// Held for the whole of a load. Never destroyed: the exit hook lets the model go.
std::mutex verrou;
std::optional<Charge>& charge() {
  static auto* unique = new std::optional<Charge>();
  return *unique;
}

}  // namespace

Matrice ModeleSens::plonger(const std::vector<std::string>& textes) const {
  Matrice matrice;
  if (textes.empty()) return matrice;
  hote::fastembed::Vecteurs brut = hote::fastembed::plonger(modele_, textes);
  matrice.valeurs = std::move(brut.valeurs);
  matrice.lignes = brut.lignes;
  matrice.colonnes = brut.colonnes;
  matrice.normaliser();
  return matrice;
}

std::vector<float> ModeleSens::vecteur(const std::string& texte) const {
  // The matrix has a single row, so its values are the whole vector.
  Matrice une = plonger({texte});
  return std::move(une.valeurs);
}

std::shared_ptr<const ModeleSens> modele_sens_partage(const Statut& sur_statut) {
  // A second request arriving during a load waits here, then finds the model in place instead of
  // loading it twice.
  std::lock_guard garde(verrou);
  std::shared_ptr<const ModeleSens> trouve;
  hote::Objet modele = parole::avec_suivi_telechargement(
      [&]() -> hote::Objet {
        hote::Objet classe = hote::fastembed::classe();
        auto& actuel = charge();
        if (actuel && actuel->classe.pointeur() == classe.pointeur()) {
          trouve = actuel->modele;
          return actuel->modele->objet();
        }
        std::optional<std::filesystem::path> dossier;
        // Only the packaged application names a folder for the model; otherwise the loader
        // receives none.
        if (chemins().emballe) dossier = chemins().donnees / "modeles";
        hote::Objet nouveau = hote::fastembed::charger(classe, MODELE_SENS, dossier);
        trouve = std::make_shared<const ModeleSens>(nouveau);
        // Reached only once the load has succeeded: if it throws, the slot keeps its former
        // content.
        actuel = Charge{std::move(classe), trouve};
        return nouveau;
      },
      sur_statut, MESSAGE, QUOI, TAILLE_MO);
  return trouve;
}

void oublier_modele_sens() {
  // Declared outside the locked block, so that the model is destroyed after the mutex is released.
  std::optional<Charge> partant;
  {
    std::lock_guard garde(verrou);
    partant.swap(charge());
  }
}

}  // namespace copilote
