// The page state: everything the page draws itself from, in one dictionary.
#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <system_error>

#include "copilote/chemins.hpp"
#include "copilote/documents/noms.hpp"
#include "copilote/fiches/fiches.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/pont/api.hpp"
#include "moteurs/config.hpp"
#include "plateforme/drapeaux.hpp"
#include "socle/editeur.hpp"
#include "socle/fichiers.hpp"
#include "socle/horloge.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

// File times run on their own clock, so the date goes through the system clock before it becomes a
// local day. The 5th of March 2024 gives "05/03/2024".
std::string jour_de(fs::file_time_type date) {
  const socle::DateLocale jour = socle::date_locale(
      std::chrono::time_point_cast<socle::Date::duration>(std::chrono::file_clock::to_sys(date)));
  return fmt::format("{:02}/{:02}/{:04}", jour.jour, jour.mois, jour.annee);
}

/// The page's entry for document `numero`; none when it is no longer there. A document that
/// cannot be read is still listed, with no cards.
std::optional<socle::Json> entree_document(const fs::path& fichier, std::size_t numero) {
  std::error_code erreur;
  const fs::file_status statut = fs::status(fichier, erreur);
  if (erreur || !fs::exists(statut)) return std::nullopt;
  const fs::file_time_type date = fs::last_write_time(fichier, erreur);
  if (erreur) return std::nullopt;
  // On failure file_size returns the largest value of its type, which the page must not receive as
  // a size; hence the reset to 0.
  std::uintmax_t taille = fs::file_size(fichier, erreur);
  if (erreur) taille = 0;

  const std::string extension = socle::minuscules(socle::texte_du_chemin(fichier.extension()));
  std::size_t fiches = 0;
  // Only a regular .md file is searched for prepared answers; the count stays 0 for other entries.
  if (extension == ".md" && fs::is_regular_file(statut))
    fiches = reponses_preparees(fichier, [](const fs::path&, std::exception_ptr) {}).size();
  // Whatever is not a PDF is announced as "md", the same split that Api::document makes when it is
  // asked for the content. The extension loses its dot, and an empty one is kept apart because
  // substr(1) would throw on it.
  return socle::Json{
      {"id", numero},
      {"nom", nom_document(fichier)},
      {"fichier", socle::texte_du_chemin(fichier.filename())},
      {"type", extension == ".pdf" ? "pdf" : "md"},
      {"extension", extension.empty() ? extension : extension.substr(1)},
      {"taille", taille},
      {"modifie", jour_de(date)},
      {"fiches", fiches},
  };
}

}  // namespace

// The mode is read once, so its title, its key and the name of the other party describe the same
// mode.
socle::Json Api::etat() const {
  const std::shared_ptr<const ModeCourant> courant = c_.connaissance().actuel();
  // A local copy, moved into the result at the end; values derived from it must be read before
  // that move.
  socle::Json reglages = c_.reglages().tout();
  const bool accueil_fait = vrai(reglages.value("accueil_fait", socle::Json(false)));
  // As stored, a null included: true only while the key is absent.
  socle::Json statistiques = reglages.value("statistiques", socle::Json(true));

  socle::Json documents = socle::Json::array();
  const std::vector<fs::path> fichiers = c_.documents();
  // `numero` advances even when an entry is left out, so an "id" remains the position that
  // document_numero expects. With three files of which the second has vanished, the ids are 0 and
  // 2, not 0 and 1.
  for (std::size_t numero = 0; numero < fichiers.size(); ++numero)
    if (std::optional<socle::Json> entree = entree_document(fichiers[numero], numero))
      documents.push_back(std::move(*entree));

  const socle::ValeursEditeur editeur = socle::editeur();
  return socle::Json{
      {"titre", courant->mode->titre},
      {"interlocuteur", courant->mode->le},
      {"reglages", std::move(reglages)},
      {"mode", courant->cle},
      {"version", VERSION},
      {"avis", editeur.lien_avis},
      {"systeme", plateforme::SYSTEME},
      {"premiere_fois", !accueil_fait},
      {"statistiques", std::move(statistiques)},
      {"avis_integre", !editeur.cle_projet.empty()},
      {"mise_a_jour", nullptr},
      {"ia", moteurs::moteur_configure()},
      {"a_valider", c_.a_valider().size()},
      {"ecoute", c_.etat_ecoute()},
      {"transcription", c_.etat_transcription()},
      {"documents", std::move(documents)},
  };
}

}  // namespace copilote
