// What the user types during an exchange: notes, recipes and questions, and the contact brief.

#include <algorithm>
#include <system_error>

#include "copilote/direct/lignes.hpp"
#include "copilote/echange/recettes.hpp"
#include "copilote/journal/grammaire.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/pont/api.hpp"
#include "copilote/textes.hpp"
#include "moteurs/config.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

/// How many of the latest untreated sentences an answer asked for now is about.
constexpr std::size_t PHRASES_A_REPONDRE = 3;

/// The recipe that `mot` names, by its key or one of its other words; none for any other word.
const Recette* recette_nommee(std::string_view mot) {
  // Another word is first replaced by the key it stands for; a word that is not in that table is
  // tried as a key unchanged. The pointer returned leads into `RECETTES`, not into `mot`, so it
  // stays valid after the caller's text is gone.
  const auto synonyme = std::find_if(SYNONYMES_RECETTES.begin(), SYNONYMES_RECETTES.end(),
                                     [&](const auto& paire) { return paire.first == mot; });
  if (synonyme != SYNONYMES_RECETTES.end()) mot = synonyme->second;
  const auto trouvee = std::find_if(RECETTES.begin(), RECETTES.end(),
                                    [&](const Recette& r) { return r.cle == mot; });
  return trouvee != RECETTES.end() ? &*trouvee : nullptr;
}

}  // namespace

// Returns false, and sends nothing, when no sentence is waiting.
bool Api::repondre() {
  const std::vector<std::string> phrases = c_.portillon().non_traites();
  if (phrases.empty()) return false;
  // `min` keeps the start inside the list: with 5 sentences waiting it is `end - 3` and the last
  // three are sent, with 2 it is `end - 2` and both are.
  const auto depuis =
      phrases.end() - static_cast<std::ptrdiff_t>(std::min(phrases.size(), PHRASES_A_REPONDRE));
  c_.envoyer(socle::joindre(std::vector<std::string>(depuis, phrases.end()), " "));
  return true;
}

// The first character chooses the path: "+" for a note, "/" for a recipe, anything else is a
// question. The word returned tells the page what happened; no word comes back for a blank line,
// or for a question handed to the engine, whose answer is not awaited here.
std::optional<std::string> Api::demander(const std::string& texte) {
  const std::string ligne(socle::rogner(texte));
  if (ligne.starts_with('+')) {
    const std::string note(socle::rogner(std::string_view(ligne).substr(1)));
    if (!note.empty()) {
      // Read once, so that the journal and the page show the same time for the note.
      const std::string heure = heure_locale();
      c_.noter(ligne_note(heure, note));
      c_.vers_js_plus_tard(Evenement::note, {{"heure", heure}, {"texte", note}});
    }
    return "note";
  }
  if (ligne.starts_with('/')) return recette(ligne.substr(1));
  if (ligne.empty()) return std::nullopt;

  // Without an engine the question is answered locally: first the closest card, if there is a
  // matcher and it finds one, then `secours`. This path returns before the question is noted in
  // the journal.
  if (!moteurs::moteur_configure()) {
    if (const auto rapprocheur = c_.rapprocheur()) {
      if (const std::optional<Entree> fiche = rapprocheur->chercher(ligne)) {
        c_.montrer_fiche(*fiche);
        return "fiche";
      }
    }
    return c_.secours(ligne) ? "document" : "rien";
  }

  c_.noter(ligne_ma_question(heure_locale(), ligne));
  std::string message = "L'utilisateur te demande : « " + ligne + " »";
  if (c_.reglages().texte("format", "phrases") == "mots_cles") message += textes::FORMAT_MOTS_CLES;
  c_.souffleur().demander(std::move(message), "Ma question · " + ligne, false, std::nullopt,
                          c_.echange().numero());
  return std::nullopt;
}

// The checks run in a fixed order, and the first that fails names the result: an unknown recipe
// gives "recettes", no engine gives "sans_ia", no journal file gives "vide". Only "recette" means
// that one was started.
std::string Api::recette(const std::string& texte) {
  const std::vector<std::string_view> mots = socle::mots(texte);
  // Only the first word counts, in any case. The lowered copy lives until the end of this
  // statement, which is long enough because the result does not point into it.
  const Recette* choisie = recette_nommee(mots.empty() ? "" : socle::minuscules(mots.front()));
  if (choisie == nullptr) return "recettes";
  if (!moteurs::moteur_configure()) return "sans_ia";
  // The recipe reads and answers in the exchange open now, even if another opens meanwhile.
  const NumeroEchange echange = c_.echange().numero();
  const auto destination = c_.echange().journal_pour(echange);
  // With an error code, a path that cannot be examined counts as no file and does not throw.
  std::error_code erreur;
  if (!destination || !std::filesystem::is_regular_file(destination->journal, erreur))
    return "vide";
  c_.lancer_recette(echange, std::string(choisie->titre), std::string(choisie->consigne));
  return "recette";
}

socle::Json Api::brief() const {
  const std::string nom(socle::rogner(c_.reglages().texte("interlocuteur_nom")));
  return {{"nom", nom}, {"echanges", c_.historique_avec(nom)}};
}

}  // namespace copilote
