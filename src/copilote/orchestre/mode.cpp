// Knowledge reloads, mode changes and the document passages given to the AI.
#include "copilote/orchestre/divuzeda.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::size_t EXTRAITS_PAR_QUESTION = 8;

// With document "Offre", title "Prix" and text "Dix euros", gives "- [Offre › Prix] Dix euros";
// without a title, "- [Offre] Dix euros".
std::string ligne_extrait(const Passage& passage) {
  std::string ligne = "- [" + passage.document;
  if (!passage.titre.empty()) ligne += " › " + passage.titre;
  return ligne + "] " + passage.texte;
}

}  // namespace

void Divuzeda::installer(std::shared_ptr<const ModeCourant> courant, Vocabulaire vocabulaire,
                         std::string instructions) {
  // Passed as a copy of the pointer, since `courant` is still read below to build the matcher.
  connaissance_.publier(courant);
  connaissance_.garder(std::move(vocabulaire));
  donner_vocabulaire();
  souffleur_->recharger(std::move(instructions));
  // A report under way when the matcher is stopped may arrive after this object is gone.
  rapprocheur(std::make_shared<Rapprocheur>(courant->dossier, statut_garde(), courant->cle));
}

// The reload lock is held from reading the current mode to installing its successor, so a
// concurrent mode change cannot slip between and be overwritten by the older mode.
void Divuzeda::recharger_connaissances() {
  std::lock_guard tour(connaissance_.rechargement());
  auto courant = std::make_shared<const ModeCourant>(relire(*connaissance_.actuel()));
  Vocabulaire vocabulaire;
  std::string instructions = consignes_de(*courant, vocabulaire);
  installer(std::move(courant), std::move(vocabulaire), std::move(instructions));
}

void Divuzeda::changer_mode(const std::string& cle) {
  {
    std::lock_guard tour(connaissance_.rechargement());
    // Everything of the new mode is computed before any of it is seen.
    auto courant = std::make_shared<const ModeCourant>(charger_mode(
        cle, reglages_, std::nullopt, [this](const std::string& texte) { sur_statut(texte); }));
    Vocabulaire vocabulaire;
    std::string instructions = consignes_de(*courant, vocabulaire);
    {
      // `arguments_` has its own mutex, held for this assignment alone.
      std::lock_guard garde(verrou_arguments_);
      arguments_.mode = cle;
    }
    souffleur_->changer_mode(*courant->mode);
    // `courant` is given away here, so the prompter's mode change above has to read it first.
    installer(std::move(courant), std::move(vocabulaire), std::move(instructions));
  }
  // Called after the block, once the reload lock is released and the new mode is installed.
  nouvel_echange();
}

// Gives an empty string unless the index holds passages and the current knowledge is marked
// `trop_gros`; otherwise one line per passage found.
std::string Divuzeda::extraits_pour_ia(const std::string& question) const {
  const std::shared_ptr<Rapprocheur> matcher = rapprocheur();
  if (!matcher) return {};
  const std::shared_ptr<const Index> index = matcher->index();
  if (!index || index->passages.empty() || !connaissance_.actuel()->trop_gros) return {};
  std::vector<std::string> lignes;
  for (const Passage& passage : matcher->extraits(question, EXTRAITS_PAR_QUESTION))
    lignes.push_back(ligne_extrait(passage));
  return socle::joindre(lignes, "\n");
}

}  // namespace copilote
