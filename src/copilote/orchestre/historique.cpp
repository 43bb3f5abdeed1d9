// The past exchanges with one person or company, found by their debrief title and journal label.
#include <algorithm>

#include "copilote/journal/grammaire.hpp"
#include "copilote/journal/lecture.hpp"
#include "copilote/journal/resume.hpp"
#include "copilote/langue/formes.hpp"
#include "copilote/langue/liste_de_mots.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/textes.hpp"
#include "socle/fichiers.hpp"
#include "socle/motif.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t CLE_MINIMUM = 3;

const ListeDeMots& mots_de_rendez_vous() {
  static const ListeDeMots liste(textes::MOTS_DE_RENDEZ_VOUS);
  return liste;
}

/// A capitalised word of at least four characters: a company or a family name.
const socle::Motif& nom_propre() {
  static const socle::Motif motif(R"(\b[A-ZÀ-Ý][\w&-]{3,})");
  return motif;
}

/// The proper nouns of a name in normal form, meeting words left out.
std::vector<std::string> noms_propres(std::string_view nom) {
  std::vector<std::string> noms;
  for (const socle::Correspondance& trouve : nom_propre().toutes(nom)) {
    std::string forme = normaliser(trouve.texte());
    if (!forme.empty() && !mots_de_rendez_vous().contient(forme)) noms.push_back(std::move(forme));
  }
  return noms;
}

/// Whether `mot` stands in the normal form `cible` as whole words.
bool contient_le_mot(std::string_view cible, std::string_view mot) {
  for (std::size_t i = cible.find(mot); i != std::string_view::npos; i = cible.find(mot, i + 1)) {
    const std::size_t fin = i + mot.size();
    if ((i == 0 || cible[i - 1] == ' ') && (fin == cible.size() || cible[fin] == ' ')) return true;
  }
  return false;
}

/// The debrief as an object; none when there is none, it cannot be read or it is empty.
std::optional<socle::Json> debrief_de(const fs::path& journal) {
  try {
    std::optional<socle::Json> debrief = lire_debrief(journal);
    if (debrief && debrief->is_object() && !debrief->empty()) return debrief;
  } catch (const socle::ErreurFichier&) {
  }
  return std::nullopt;
}

/// The whole label of a header line: what stands before its date and its usage part, which
/// are cut from the end, since a training call's label or a name may hold " · " itself.
std::string_view libelle_entier(std::string_view entete) {
  if (!est_entete(entete)) return {};
  constexpr std::string_view SEPARATEUR = " · ";
  std::string_view champs = socle::rogner_fin(entete.substr(std::string_view("=== ").size()));
  if (socle::finit_par(champs, " ===")) champs.remove_suffix(std::string_view(" ===").size());
  for (int fin = usage_de_l_entete(entete) ? 2 : 1; fin > 0; --fin)
    if (const std::size_t avant = champs.rfind(SEPARATEUR); avant != std::string_view::npos)
      champs = champs.substr(0, avant);
  return champs;
}

/// The header's label; none when the journal cannot be read.
std::optional<std::string> libelle_du_journal(const fs::path& journal) {
  try {
    const std::string texte = socle::lire_texte(journal);
    return std::string(libelle_entier(std::string_view(texte).substr(0, texte.find('\n'))));
  } catch (const socle::ErreurFichier&) {
    return std::nullopt;
  }
}

std::string texte_de(const socle::Json& debrief, const char* cle) {
  const auto champ = debrief.find(cle);
  return champ != debrief.end() && champ->is_string() ? champ->get<std::string>() : std::string();
}

socle::Json a_faire_restants(const socle::Json& debrief) {
  socle::Json restants = socle::Json::array();
  const auto a_faire = debrief.find("a_faire");
  if (a_faire == debrief.end() || !a_faire->is_array()) return restants;
  for (const socle::Json& tache : *a_faire)
    if (tache.is_object() && tache.value("fait", socle::Json()) != true)
      if (const auto texte = tache.find("texte"); texte != tache.end() && texte->is_string())
        restants.push_back(*texte);
  return restants;
}

socle::Json fiche_echange(const ResumeEchange& resume, const socle::Json& debrief) {
  const auto suite = debrief.find("prochaine_etape");
  return socle::Json{{"id", resume.id},
                     {"date", resume.jour_libelle + " " + resume.debut},
                     {"titre", texte_de(debrief, "titre")},
                     {"resume", texte_de(debrief, "resume")},
                     {"prochaine_etape", suite == debrief.end() ? socle::Json() : *suite},
                     {"a_faire", a_faire_restants(debrief)}};
}

}  // namespace

socle::Json Divuzeda::historique_avec(const std::optional<std::string>& nom, int nombre) const {
  socle::Json echanges = socle::Json::array();
  const std::string cle = normaliser(nom.value_or(""));
  if (socle::longueur(cle) < CLE_MINIMUM || nombre <= 0) return echanges;
  const std::vector<std::string> propres = noms_propres(nom.value_or(""));
  const fs::path en_cours = echange_.journal();
  const socle::DateLocale aujourd_hui = socle::date_locale(socle::Horloge::date());

  for (const fs::path& journal : journaux_du_dossier()) {
    if (journal == en_cours) continue;
    const std::optional<socle::Json> debrief = debrief_de(journal);
    if (!debrief) continue;
    const std::optional<std::string> libelle = libelle_du_journal(journal);
    if (!libelle) continue;
    const std::string cible = normaliser(texte_de(*debrief, "titre")) + " " + normaliser(*libelle);
    const bool trouve = cible.find(cle) != std::string::npos ||
                        std::any_of(propres.begin(), propres.end(), [&](const std::string& p) {
                          return contient_le_mot(cible, p);
                        });
    if (!trouve) continue;
    std::optional<ResumeEchange> resume;
    try {
      resume = resume_echange(journal, aujourd_hui);
    } catch (const socle::ErreurFichier&) {
    }
    // A file whose name is no exchange identifier has no date to recall it by.
    if (!resume) continue;
    echanges.push_back(fiche_echange(*resume, *debrief));
    if (static_cast<int>(echanges.size()) >= nombre) break;
  }
  return echanges;
}

}  // namespace copilote
