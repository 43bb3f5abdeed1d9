/*
 * Completes prepared question cards with alternative wordings and keywords, asking the AI only
 * about cards missing from a JSON cache on disk. The cache is held in memory as one JSON object:
 * enrichir_preparees loads it, folds older files into it, collects the unknown cards, has
 * variantes_par_ia write them, saves the object and builds its result from it. In a request a card
 * is known by its index, which also ties the answer back to the card; in the cache it is known by
 * cle_fiche.
 */
#include "copilote/rapprocheur/variantes.hpp"

#include <fmt/format.h>

#include <exception>

#include "copilote/rapprocheur/cache_vecteurs.hpp"
#include "copilote/textes.hpp"
#include "hote/trace.hpp"
#include "moteurs/config.hpp"
#include "moteurs/generation.hpp"
#include "socle/fichiers.hpp"
#include "socle/json.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

// Bounds what each answer adds to the request; the key is taken from the whole answer, so an edit
// beyond the cut still makes the card unknown.
constexpr std::size_t LONGUEUR_REPONSE = 400;
constexpr std::string_view FICHIER_CACHE = "fiches.json";

/// The texts of a list; anything else the AI or a file may hold gives none.
std::vector<std::string> textes_de(const socle::Json& valeur) {
  std::vector<std::string> textes;
  if (!valeur.is_array()) return textes;
  for (const auto& element : valeur)
    if (element.is_string()) textes.push_back(element.get<std::string>());
  return textes;
}

// A missing key gives null, which fails the callers' type tests and which textes_de turns into an
// empty list. Callers check first that `objet` is an object.
socle::Json membre(const socle::Json& objet, const char* nom) {
  auto trouve = objet.find(nom);
  return trouve == objet.end() ? socle::Json() : *trouve;
}

// Writes both keys even when their lists are empty, so the record stays an object and its card
// counts as known.
socle::Json en_json(const Variantes& v) {
  socle::Json objet = socle::Json::object();
  objet["variantes"] = v.variantes;
  objet["mots_cles"] = v.mots_cles;
  return objet;
}

/// The JSON value of a file, or null when it cannot be read or parsed.
socle::Json lire_fichier_json(const std::filesystem::path& fichier) {
  try {
    return socle::lire_json(socle::utf8_tolerant(socle::lire_octets(fichier)));
  } catch (const socle::ErreurFichier& erreur) {
    signaler_cache(erreur.what());
  } catch (const socle::ErreurJson& erreur) {
    signaler_cache(fmt::format("Le cache « {} » est illisible et ignoré : {}",
                               socle::texte_du_chemin(fichier), erreur.what()));
  }
  return socle::Json();
}

// The number before each question is its index from 0, so the second card starts with "1.
// Question"; variantes_par_ia expects it back as "id".
std::string texte_demande(const std::vector<Entree>& entrees) {
  std::vector<std::string> blocs;
  for (std::size_t i = 0; i < entrees.size(); ++i)
    blocs.push_back(fmt::format("{}. Question : {}\n   Réponse : {}", i, entrees[i].question,
                                socle::debut(entrees[i].reponse, LONGUEUR_REPONSE)));
  return socle::joindre(blocs, "\n");
}

}  // namespace

std::string cle_fiche(const Entree& entree) {
  return empreinte_courte(entree.question + "\n" + entree.reponse);
}

std::vector<Variantes> variantes_par_ia(const std::vector<Entree>& entrees) {
  moteurs::Demande demande;
  demande.consigne = std::string(textes::CONSIGNE_VARIANTES);
  demande.entree = texte_demande(entrees);
  demande.modele = "haiku";
  demande.fonction = "fiches";
  const std::string reponse = moteurs::generer(demande);
  // Sized before parsing: a card whose element is missing or skipped keeps an empty record and the
  // others keep their places.
  std::vector<Variantes> resultat(entrees.size());
  // Text around the array is dropped: `Voici : [{"id": 0}] fin` is cut to `[{"id": 0}]`.
  const auto debut = reponse.find('[');
  const auto fin = reponse.rfind(']');
  if (debut == std::string::npos || fin == std::string::npos || fin < debut)
    throw std::runtime_error("réponse de l'IA sans tableau JSON");
  const socle::Json tableau =
      socle::lire_json(std::string_view(reponse).substr(debut, fin - debut + 1));
  for (const auto& element : tableau) {
    if (!element.is_object()) continue;
    const socle::Json id = membre(element, "id");
    if (!id.is_number_integer()) continue;
    const auto numero = id.get<std::int64_t>();
    // With three cards only 0, 1 and 2 pass; the test on the signed value comes before the cast,
    // which would turn -1 into a huge index.
    if (numero < 0 || numero >= static_cast<std::int64_t>(entrees.size())) continue;
    // When an id comes twice, the later element replaces the earlier one.
    resultat[static_cast<std::size_t>(numero)] = {textes_de(membre(element, "variantes")),
                                                  textes_de(membre(element, "mots_cles"))};
  }
  return resultat;
}

std::vector<Entree> enrichir_preparees(const std::vector<Entree>& entrees,
                                       const std::function<void(const std::string&)>& sur_statut,
                                       const std::filesystem::path& cache) {
  const std::filesystem::path fichier = cache / FICHIER_CACHE;
  socle::Json objet = socle::Json::object();
  std::error_code absent;
  if (std::filesystem::exists(fichier, absent)) {
    socle::Json lu = lire_fichier_json(fichier);
    // Any other root, such as an array or the null of a failed read, leaves the empty object,
    // since the code below adds records by key.
    if (lu.is_object()) objet = std::move(lu);
  }
  const auto anciens = fichiers_du_cache(cache, "preparees-", ".json");
  for (const auto& ancien : anciens) {
    const socle::Json tableau = lire_fichier_json(ancien);
    if (!tableau.is_array()) continue;
    for (const auto& element : tableau) {
      if (!element.is_object() || !element.contains("variantes")) continue;
      const socle::Json question = membre(element, "question");
      const socle::Json reponse = membre(element, "reponse");
      if (!question.is_string() || !reponse.is_string()) continue;
      Entree ancienne;
      ancienne.question = question.get<std::string>();
      ancienne.reponse = reponse.get<std::string>();
      const std::string cle = cle_fiche(ancienne);
      // What is already there wins, so fiches.json has priority over the old files, and an old
      // file over those after it.
      if (objet.contains(cle)) continue;
      objet[cle] =
          en_json({textes_de(element["variantes"]), textes_de(membre(element, "mots_cles"))});
    }
  }

  // A record that is not an object counts as absent: its card is asked again.
  auto connu = [&](const std::string& cle) {
    auto trouve = objet.find(cle);
    return trouve != objet.end() && trouve->is_object();
  };
  std::vector<std::string> cles;
  std::vector<Entree> manquantes;
  std::vector<std::string> cles_manquantes;
  for (const auto& entree : entrees) {
    cles.push_back(cle_fiche(entree));
    if (!connu(cles.back())) {
      manquantes.push_back(entree);
      cles_manquantes.push_back(cles.back());
    }
  }

  // When no card is missing or no engine is configured nothing is written: the merged records
  // serve this call from memory and the old files stay.
  if (!manquantes.empty() && moteurs::moteur_configure()) {
    sur_statut(
        manquantes.size() == 1
            ? fmt::format("{} prépare une nouvelle fiche…", moteurs::nom_ia())
            : fmt::format("{} prépare {} nouvelles fiches…", moteurs::nom_ia(), manquantes.size()));
    std::vector<Variantes> ecrites;
    try {
      ecrites = variantes_par_ia(manquantes);
    } catch (const std::exception&) {
      // `ecrites` stays empty, so no record is added and these cards remain unknown to the next
      // call; the save below still keeps the merged ones.
      hote::trace::imprimer(std::current_exception());
    }
    for (std::size_t i = 0; i < ecrites.size() && i < manquantes.size(); ++i)
      objet[cles_manquantes[i]] = en_json(ecrites[i]);
    try {
      socle::remplacer_fichier(fichier, socle::fins_de_ligne_du_systeme(socle::ecrire_json(
                                            objet, {.retrait = 1, .ascii = false})));
      // Only after the replacement has succeeded: if it throws, the old files still hold their
      // records.
      supprimer_du_cache(anciens);
    } catch (const socle::ErreurFichier& erreur) {
      // The cards are asked again at the next build; matching goes on with what is known.
      signaler_cache(erreur.what());
    }
  }

  std::vector<Entree> resultat;
  resultat.reserve(entrees.size());
  for (std::size_t i = 0; i < entrees.size(); ++i) {
    Entree complete = entrees[i];
    if (connu(cles[i])) {
      // connu has just found the key, so this access cannot insert a new one.
      const socle::Json& record = objet[cles[i]];
      complete.variantes = textes_de(membre(record, "variantes"));
      const bool propres = entrees[i].mots_cles && !entrees[i].mots_cles->empty();
      if (!propres) complete.mots_cles = textes_de(membre(record, "mots_cles"));
    }
    resultat.push_back(std::move(complete));
  }
  return resultat;
}

}  // namespace copilote
