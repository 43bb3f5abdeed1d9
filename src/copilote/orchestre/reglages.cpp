#include "copilote/orchestre/reglages.hpp"

#include <fmt/format.h>

#include <optional>

#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

}  // namespace

std::optional<socle::Json> json_du_fichier(std::string octets) {
  if (octets.starts_with(BOM)) octets.erase(0, BOM.size());
  if (!socle::est_utf8_valide(octets)) return std::nullopt;
  try {
    return socle::lire_json(octets);
  } catch (const socle::ErreurJson&) {
    return std::nullopt;
  }
}

bool mettre_de_cote(const std::filesystem::path& fichier) {
  for (int numero = 1;; ++numero) {
    std::filesystem::path cote = fichier;
    cote += numero == 1 ? std::string(".abime") : fmt::format(".abime.{}", numero);
    std::error_code erreur;
    if (std::filesystem::exists(cote, erreur)) continue;
    if (erreur) return false;
    std::filesystem::rename(fichier, cote, erreur);
    return !erreur;
  }
}

socle::Json Reglages::defauts() {
  return socle::Json{{"auto", true},           {"epingle", true}, {"taille", 17},
                     {"format", "phrases"},    {"micro", true},   {"interlocuteur_nom", ""},
                     {"moteur", "claude_code"}};
}

EtatReglages Reglages::charger(std::filesystem::path fichier) {
  // A writing that a kill cut short left its copy beside the file; nothing else removes it.
  socle::retirer_les_provisoires(fichier);
  socle::Json valeurs = defauts();
  EtatReglages etat = EtatReglages::lu;
  try {
    if (auto lu = json_du_fichier(socle::lire_octets(fichier)); lu && lu->is_object()) {
      for (auto& [cle, valeur] : lu->items()) valeurs[cle] = std::move(valeur);
      // An older build kept the service's key here; the next write leaves it out.
      if (auto compatible = valeurs.find("compatible");
          compatible != valeurs.end() && compatible->is_object())
        compatible->erase("cle");
    } else {
      etat = mettre_de_cote(fichier) ? EtatReglages::abime : EtatReglages::illisible;
    }
  } catch (const socle::ErreurFichierAbsent&) {
    etat = EtatReglages::absent;
  } catch (const socle::ErreurFichier&) {
    etat = EtatReglages::illisible;
  }
  // The file that could not be read may have held the user's refusal of usage events: they
  // stay off, in these settings and so in the file that replaces it, until the user allows them.
  if (etat == EtatReglages::abime || etat == EtatReglages::illisible)
    valeurs["statistiques"] = false;
  std::lock_guard garde(verrou_);
  valeurs_ = std::move(valeurs);
  fichier_ = std::move(fichier);
  ecriture_permise_ = etat != EtatReglages::illisible;
  return etat;
}

socle::Json Reglages::valeur(std::string_view cle) const {
  std::lock_guard garde(verrou_);
  const auto trouve = valeurs_.find(cle);
  return trouve == valeurs_.end() ? socle::Json() : *trouve;
}

bool Reglages::booleen(std::string_view cle, bool defaut) const {
  std::lock_guard garde(verrou_);
  const auto trouve = valeurs_.find(cle);
  return trouve == valeurs_.end() ? defaut : vrai(*trouve);
}

std::string Reglages::texte(std::string_view cle, std::string_view defaut) const {
  std::lock_guard garde(verrou_);
  const auto trouve = valeurs_.find(cle);
  if (trouve == valeurs_.end() || !trouve->is_string()) return std::string(defaut);
  return trouve->get<std::string>();
}

void Reglages::changer(std::string_view cle, socle::Json valeur) {
  std::lock_guard garde(verrou_);
  valeurs_[std::string(cle)] = std::move(valeur);
}

std::optional<std::string> Reglages::changer_et_enregistrer(std::string_view cle,
                                                            socle::Json valeur) {
  const std::string nom(cle);
  std::lock_guard ecriture(ecriture_);
  std::optional<socle::Json> avant;
  {
    std::lock_guard garde(verrou_);
    if (const auto trouve = valeurs_.find(nom); trouve != valeurs_.end()) avant = *trouve;
    valeurs_[nom] = std::move(valeur);
  }
  try {
    ecrire();
  } catch (const socle::ErreurFichier& erreur) {
    std::lock_guard garde(verrou_);
    if (avant)
      valeurs_[nom] = std::move(*avant);
    else
      valeurs_.erase(nom);
    return erreur.what();
  }
  return std::nullopt;
}

void Reglages::enregistrer() const {
  std::lock_guard ecriture(ecriture_);
  ecrire();
}

void Reglages::ecrire() const {
  // The snapshot is taken under the writing lock, so that a later rewrite always carries a
  // later dictionary.
  std::string contenu;
  std::filesystem::path fichier;
  {
    std::lock_guard garde(verrou_);
    if (!ecriture_permise_ || fichier_.empty()) return;
    contenu = socle::ecrire_json(valeurs_);
    fichier = fichier_;
  }
  socle::remplacer_fichier(fichier, contenu);
}

socle::Json Reglages::tout() const {
  std::lock_guard garde(verrou_);
  return valeurs_;
}

bool vrai(const socle::Json& valeur) {
  using Type = socle::Json::value_t;
  switch (valeur.type()) {
    case Type::null:
      return false;
    case Type::boolean:
      return valeur.get<bool>();
    case Type::number_integer:
      return valeur.get<std::int64_t>() != 0;
    case Type::number_unsigned:
      return valeur.get<std::uint64_t>() != 0;
    case Type::number_float:
      return valeur.get<double>() != 0.0;
    case Type::string:
      return !valeur.get_ref<const std::string&>().empty();
    case Type::array:
    case Type::object:
      return !valeur.empty();
    default:
      return true;
  }
}

}  // namespace copilote
