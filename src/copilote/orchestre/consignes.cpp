// The AI instructions of the current mode, and the vocabulary they give the transcribers.
#include <algorithm>
#include <unordered_set>

#include "copilote/documents/consignes.hpp"
#include "copilote/langue/vocabulaire.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view FORMULAIRE = "contexte.json";
constexpr std::size_t NOMS_GARDES = 30;
constexpr std::size_t LONGUEUR_INTERLOCUTEUR = 40;
constexpr std::size_t TERMES_DES_DOCUMENTS = 15;
constexpr std::size_t TERMES_DE_L_INVITE = 25;
constexpr std::size_t TERMES_STRICTS = 80;
constexpr int ECHANGES_RAPPELES = 3;

/// The names typed in the context form; a form that cannot be read as a JSON object in
/// UTF-8, or whose `noms` is no text, names nobody.
std::vector<std::string> noms_du_formulaire(const fs::path& dossier) {
  socle::Json formulaire;
  try {
    const std::string octets = socle::lire_octets(dossier / FORMULAIRE);
    if (!socle::est_utf8_valide(octets)) return {};
    formulaire = socle::lire_json(octets);
  } catch (const socle::ErreurFichier&) {
    return {};
  } catch (const socle::ErreurJson&) {
    return {};
  }
  if (!formulaire.is_object()) return {};
  const auto noms = formulaire.find("noms");
  if (noms == formulaire.end() || !noms->is_string()) return {};

  std::vector<std::string> trouves;
  const std::string& texte = noms->get_ref<const std::string&>();
  std::size_t debut = 0;
  while (debut <= texte.size()) {
    const std::size_t fin = std::min(texte.find_first_of(",;\n", debut), texte.size());
    const std::string_view nom = socle::rogner(std::string_view(texte).substr(debut, fin - debut));
    if (!nom.empty()) trouves.emplace_back(nom);
    debut = fin + 1;
  }
  return trouves;
}

std::vector<std::string> noms_a_corriger(const fs::path& dossier, std::string_view interlocuteur) {
  std::vector<std::string> noms = noms_du_formulaire(dossier);
  const std::string_view nom = socle::rogner(interlocuteur);
  if (!nom.empty() && socle::longueur(nom) <= LONGUEUR_INTERLOCUTEUR) noms.emplace_back(nom);
  std::vector<std::string> uniques;
  std::unordered_set<std::string> vus;
  for (std::string& n : noms)
    if (uniques.size() < NOMS_GARDES && vus.insert(n).second) uniques.push_back(std::move(n));
  return uniques;
}

/// The terms of `vocabulaire_des_documents` that `garder` keeps, in their order.
template <class Garder>
std::vector<std::string> termes(std::string_view texte, std::size_t nombre, Garder garder) {
  std::vector<std::string> gardes;
  const std::string liste = vocabulaire_des_documents(texte, nombre);
  std::size_t debut = 0;
  while (debut <= liste.size()) {
    const std::size_t fin = std::min(liste.find(", ", debut), liste.size());
    const std::string_view terme = std::string_view(liste).substr(debut, fin - debut);
    if (!terme.empty() && garder(terme)) gardes.emplace_back(terme);
    debut = fin + 2;
  }
  return gardes;
}

Vocabulaire vocabulaire_de(const std::string& base, std::vector<std::string> noms) {
  std::vector<std::string> invite = noms;
  for (std::string& terme : termes(base, TERMES_DES_DOCUMENTS, [&](std::string_view t) {
         return std::find(noms.begin(), noms.end(), t) == noms.end();
       }))
    invite.push_back(std::move(terme));
  if (invite.size() > TERMES_DE_L_INVITE) invite.resize(TERMES_DE_L_INVITE);

  Vocabulaire vocabulaire;
  vocabulaire.vocabulaire =
      std::string(parole::VOCABULAIRE) + " Noms : " + socle::joindre(invite, ", ") + ".";
  vocabulaire.noms = std::move(noms);
  vocabulaire.stricts =
      termes(base, TERMES_STRICTS, [](std::string_view t) { return !socle::finit_par(t, "-"); });
  return vocabulaire;
}

std::string texte_de(const socle::Json& objet, const char* cle) {
  const auto champ = objet.find(cle);
  return champ != objet.end() && champ->is_string() ? champ->get<std::string>() : std::string();
}

/// The debriefs of the last exchanges with the interlocutor, as the instructions recall them.
std::string rappel_des_echanges(const std::string& nom, const socle::Json& echanges) {
  std::vector<std::string> lignes;
  for (const socle::Json& echange : echanges) {
    std::string ligne = "- " + texte_de(echange, "date") + " · " + texte_de(echange, "titre") +
                        " : " + texte_de(echange, "resume");
    const std::string suite = texte_de(echange, "prochaine_etape");
    if (!suite.empty()) ligne += " Suite prévue : " + suite;
    lignes.push_back(std::move(ligne));
  }
  return "\n\nÉchanges précédents avec " + nom + " (débriefs, du plus récent au plus ancien) :\n" +
         socle::joindre(lignes, "\n");
}

}  // namespace

std::vector<std::string> Divuzeda::noms_a_bien_ecrire() const {
  return noms_a_corriger(dossier_documents(), reglages_.texte("interlocuteur_nom"));
}

std::string Divuzeda::consignes_de(const ModeCourant& courant, Vocabulaire& vocabulaire) const {
  std::string texte =
      consignes_du_mode(*courant.mode, courant.dossier, reglages_.texte("registre", "auto"));
  vocabulaire = vocabulaire_de(texte, noms_a_corriger(copilote::dossier_documents(courant.dossier),
                                                      reglages_.texte("interlocuteur_nom")));
  const socle::Json interlocuteur = reglages_.valeur("interlocuteur_nom");
  if (interlocuteur.is_string()) {
    const std::string& nom = interlocuteur.get_ref<const std::string&>();
    const socle::Json echanges = historique_avec(nom, ECHANGES_RAPPELES);
    if (!echanges.empty()) texte += rappel_des_echanges(nom, echanges);
  }
  return texte;
}

void Divuzeda::donner_vocabulaire() {
  const std::shared_ptr<const Vocabulaire> vocabulaire = connaissance_.vocabulaire();
  if (!vocabulaire) return;
  for (parole::Transcription* transcription : {transcription_.get(), transcription_moi_.get()}) {
    if (!transcription) continue;
    transcription->vocabulaire(vocabulaire->vocabulaire);
    transcription->noms(vocabulaire->noms);
    transcription->stricts(vocabulaire->stricts);
  }
}

std::string Divuzeda::consignes() {
  Vocabulaire vocabulaire;
  std::string texte = consignes_de(*connaissance_.actuel(), vocabulaire);
  connaissance_.garder(std::move(vocabulaire));
  donner_vocabulaire();
  return texte;
}

}  // namespace copilote
