#pragma once

// The bridge of the main page: everything that `interface.html` reads or changes goes through
// one `Api`, which keeps no state of its own beyond the orchestrator it acts on.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "socle/json.hpp"

namespace copilote {

class Divuzeda;

/// A file handed to the documents folder: its plain name and its bytes.
using FichierCopie = std::pair<std::string, std::string>;

class Api {
 public:
  explicit Api(Divuzeda& copilote) : c_(copilote) {}

  Divuzeda& copilote() const { return c_; }

  // Page state (etat.cpp).
  socle::Json etat() const;

  // Settings, microphones and mode (reglages.cpp).
  void enregistrer() const;
  /// Null, or {`erreur`: sentence} when the value is refused or cannot be saved (then it is not
  /// kept). `changer_mode` and `reactiver_appels` add that `erreur` to the page state.
  socle::Json reglage(const std::string& cle, socle::Json valeur);
  socle::Json micros() const;
  socle::Json changer_mode(const std::string& mode);
  socle::Json reactiver_appels();
  void accueil_fait();

  // Typed questions, notes and recipes (saisie.cpp).
  bool repondre();
  /// "note", a result word of `recette`, "fiche", "document", "rien", or nothing.
  std::optional<std::string> demander(const std::string& texte);
  /// "recette", "recettes", "sans_ia" or "vide".
  std::string recette(const std::string& texte);
  socle::Json brief() const;

  // AI engine connection (connexion.cpp).
  socle::Json connexion() const;
  void installer_claude_code() const;
  bool connecter_claude_code() const;
  socle::Json utiliser(const std::string& moteur);
  socle::Json cle_api(const std::string& cle);
  socle::Json lister_modeles(const std::string& url, const std::string& cle) const;
  socle::Json configurer_compatible(const std::string& fournisseur, const std::string& url,
                                    const std::string& cle, const std::string& modele);

  // Links and the end of an exchange (liens.cpp, fin.cpp).
  void ouvrir_lien(const std::string& lien) const;
  /// The closed exchange's identifier when its debrief was started, else nothing.
  std::optional<std::string> terminer();
  void nouvel_echange();

  // The debrief of a past exchange (debrief.cpp). Each takes the exchange's identifier, and
  // throws std::invalid_argument for any text that is none.
  /// {"etat": "pret", "debrief": record}, or {"etat": "en_cours"} (started now when there was
  /// none), or {"etat": "trop_court"}.
  socle::Json debrief(const std::string& identifiant);
  /// Drops the debrief, after making the journal name `mode` when it is a mode key, and starts
  /// it again: the state as `debrief` gives it.
  socle::Json refaire_debrief(const std::string& identifiant, const socle::Json& mode);
  /// Ticks the to-do item `index` (`fait` as the interpreter's truth) and rewrites both files;
  /// nothing without a debrief or such an item.
  void cocher(const std::string& identifiant, std::int64_t index, const socle::Json& fait);
  void ouvrir_debrief(const std::string& identifiant) const;

  // Listening and answer packs (ecoute.cpp).
  /// The listening state word after the switch.
  std::string ecoute(bool active);
  void question_suivante();
  void arreter_simulation();
  socle::Json packs() const;
  socle::Json ajouter_pack(const std::string& fichier);
  std::vector<std::filesystem::path> packs_du_mode() const;

  // Knowledge documents (documents.cpp).
  socle::Json document(std::int64_t numero) const;
  socle::Json ajouter_document(const std::string& nom, const std::string& contenu_base64);
  /// Nothing when the dialog gave no file.
  std::optional<socle::Json> choisir_documents();
  socle::Json copier(const std::vector<FichierCopie>& fichiers);
  socle::Json retirer_document(std::int64_t numero);
  std::optional<socle::Json> remettre_documents();
  void ecrire_document(const std::string& nom, const std::string& texte);
  void ouvrir(std::int64_t numero) const;
  void ouvrir_dossier() const;
  socle::Json recharger();

  // Learned answers (apprises.cpp).
  socle::Json a_valider() const;
  /// The page state after the reload, its `a_valider` being the waiting list itself.
  socle::Json valider(const std::string& identifiant, const std::string& question,
                      const std::string& reponse);
  /// The waiting list after the removal.
  socle::Json ignorer(const std::string& identifiant);
  // Past exchanges and questions on them (historique.cpp).
  /// The summaries of every exchange of the journal folder, newest first.
  socle::Json historique() const;
  /// One exchange's summary with its summary companion as HTML and its entries.
  socle::Json echange(const std::string& identifiant) const;
  void supprimer_echange(const std::string& identifiant) const;
  void tout_effacer() const;
  void ouvrir_historique() const;
  /// {`ok`, `texte`}: the AI's answer on the debriefs of past exchanges, or why there is none.
  socle::Json demander_historique(const std::optional<std::string>& question) const;
  /// A few short keyword lines of `texte`, by the AI when one answers, else by rule.
  std::vector<std::string> mots_cles(const std::optional<std::string>& texte) const;

 private:
  /// Whether the journal holds enough to debrief. Throws socle::ErreurFichier.
  static bool assez_long(const std::filesystem::path& journal);

  Divuzeda& c_;
};

}  // namespace copilote
