// The live cards: the choice of the cards of a text, the block that shows them, its journal.

#include <set>

#include "analyse/mots.hpp"
#include "copilote/direct/lignes.hpp"
#include "copilote/journal/grammaire.hpp"
#include "copilote/langue/demandes.hpp"
#include "copilote/langue/politesse.hpp"
#include "copilote/langue/questions.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "moteurs/config.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

/// What to say when nothing answers a question; the meeting mode shows no such card.
std::optional<std::string_view> conseil_sans_reponse(std::string_view mode) {
  if (mode == "entretien")
    return "Rien dans tes documents. Réponds avec un exemple concret de ton parcours, puis note "
           "la question pour la préparer.";
  if (mode == "recrutement")
    return "Rien dans la fiche de poste ni les infos de l'entreprise. Tu peux dire : « Je "
           "vérifie et je vous réponds par écrit après l'entretien. »";
  if (mode == "commercial")
    return "Rien dans tes fiches ni tes documents. Tu peux dire : « Je vérifie ce point et je "
           "reviens vers vous très vite. »";
  // For any other mode `analyser` shows no card for a question left without an answer.
  return std::nullopt;
}

}  // namespace

std::vector<CarteDirecte> Divuzeda::analyser(const std::string& texte, bool final) {
  // Cleared first, so that an early return leaves no recalls from an earlier text.
  tableau_.rappels({});
  // This local pointer keeps the object alive for the whole choice.
  const std::shared_ptr<Rapprocheur> rapprocheur = this->rapprocheur();
  if (!rapprocheur || !rapprocheur->pret()) return {};
  const std::string mode = connaissance_.actuel()->cle;
  const bool vente = mode == "commercial";
  const bool ia = moteurs::moteur_configure();

  std::vector<CarteDirecte> cartes;
  std::set<std::string> prises, rappels;
  for (const DemandeQuestion& d : demandes_questions(texte)) {
    const std::size_t mots = socle::nombre_de_mots(d.demande);
    // Three words are enough for any demand, two only when `est` is set, and a single word never
    // is.
    if (mots < 3 && !(d.est && mots == 2)) continue;
    // Outside the commercial mode a courtesy is dropped, unless either of the two question tests
    // holds.
    if (!vente && simple_politesse(d.demande) && !d.question && !vraie_question(d.demande))
      continue;
    std::optional<Carte> carte = rapprocheur->repondre(d.demande, d.est);

    CarteDirecte montree;
    if (carte) {
      const std::string_view genre = nom_du_genre(carte->genre);
      montree.cle = cle_de_carte(genre, carte->titre);
      if (sans_doublon(genre) && tableau_.a_rappeler(montree.cle, carte->score)) {
        // A recalled card takes no place among the cards. The set keeps one key when two demands
        // lead to the same card.
        rappels.insert(montree.cle);
        continue;
      }
      // With an engine, the AI answers from the documents instead.
      if (carte->genre == Genre::documents && ia) continue;
      // Outside the commercial mode, a demand that is not a question can only bring a card of the
      // genre `fiche`.
      if (!vente && carte->genre != Genre::fiche && !d.question) continue;
      if (carte->genre == Genre::type && mode == "entretien") {
        montree.trame = true;
        // Key words "a" and "b" turn the answer into "a → b". Without key words the written answer
        // stays, though the card is still marked as an outline.
        if (!carte->mots_cles.empty()) carte->reponse = socle::joindre(carte->mots_cles, " → ");
      }
      montree.carte = std::move(*carte);
    } else {
      const std::optional<std::string_view> conseil = conseil_sans_reponse(mode);
      // A card that admits there is no answer needs all of these: a final text, a question of at
      // least four words that deserves it, no engine, and advice for the mode. An unfinished text
      // thus never announces an absence.
      if (!final || !d.question || mots < 4 || !analyse::merite_absence(d.demande) || ia ||
          !conseil)
        continue;
      montree.absente = true;
      montree.carte.titre = d.demande;
      montree.carte.reponse = *conseil;
      montree.cle = cle_de_carte("absent", d.demande);
    }
    // When two demands lead to the same card, the first one keeps it, along with its wording.
    if (!prises.insert(montree.cle).second) continue;
    montree.demande = d.demande;
    cartes.push_back(std::move(montree));
  }
  tableau_.rappels(std::move(rappels));
  // Cut after the loop, so the earliest demands win and the recalls are complete whatever the
  // number of cards.
  if (cartes.size() > CARTES_PAR_BLOC) cartes.resize(CARTES_PAR_BLOC);
  return cartes;
}

std::vector<CarteDirecte> Divuzeda::montrer_direct(const std::string& texte, bool final) {
  if (!reglages_.booleen("auto", true) || !etat_.ecoute_active) return {};
  // A new exchange may begin on another thread while the cards are chosen: they are then
  // chosen again, against what the new one has seen.
  std::vector<CarteDirecte> cartes;
  // Without a value the choice must be made again; an empty list is a valid result, with nothing
  // to recall, and ends the loop.
  std::optional<std::vector<std::string>> rappels;
  while (!rappels) {
    // Read before the choice: read after it, an emptying that happened meanwhile would go
    // unnoticed by `rappeler`.
    const std::uint64_t vidages = tableau_.vidages();
    cartes = analyser(texte, final);
    rappels = tableau_.rappeler(final, vidages);
  }
  if (!rappels->empty()) {
    vers_js(Evenement::rappel, *rappels);
    noter(ligne_rappel(heure_locale(), *rappels));
  }
  // Without an identifier from the board nothing is sent or queued, but the cards are still
  // returned to the caller.
  if (const std::optional<std::int64_t> id = tableau_.poser(cartes, final)) {
    socle::Json bloc = {{"id", *id}, {"final", final}, {"cartes", en_json(cartes)}};
    // The page gets a copy, since the block may be moved into the queue just after.
    vers_js(Evenement::direct, bloc);
    // Queued so that the loop counts the cards shown; the page has them already.
    if (final) evenements_.mettre(Evenement::direct, std::move(bloc));
  }
  return cartes;
}

void Divuzeda::noter_cartes(const std::vector<CarteDirecte>& cartes) {
  // Read once, so all the lines of one block bear the same time.
  const std::string heure = heure_locale();
  for (const CarteDirecte& montree : cartes) {
    // An absent card holds general advice and no answer that was found, so it leaves no line in
    // the journal.
    if (montree.absente) continue;
    const Carte& c = montree.carte;
    if (c.genre == Genre::documents)
      noter(ligne_document(heure, c.source.value_or(""), c.reponse));
    else
      noter(ligne_fiche(heure, c.titre, c.score, c.reponse));
  }
}

}  // namespace copilote
