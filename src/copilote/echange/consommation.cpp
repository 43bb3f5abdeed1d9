/*
 * Appends each usage record to the ledger file, then sends it one of two ways: a live record is
 * added to a total in memory, while another kind is reported at once as an event. The total waits
 * until changer_d_echange takes it. One mutex covers the writing and the counting, so a change of
 * exchange cannot fall between the two.
 */
#include "copilote/echange/consommation.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>

#include "beta/usage.hpp"
#include "copilote/chemins.hpp"
#include "socle/arrondi.hpp"
#include "socle/fichiers.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

using socle::Json;

constexpr std::array<const char*, 5> JETONS{"entree", "sortie", "cache_ecrit", "cache_lu",
                                            "recherches"};

std::string date_du_releve() {
  const socle::DateLocale d = socle::date_locale(socle::Horloge::date());
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.annee, d.mois, d.jour, d.heure,
                     d.minute, d.seconde);
}

void ajouter_ligne(const std::filesystem::path& fichier, const std::string& ligne) {
  socle::ajouter_au_fichier(fichier, socle::fins_de_ligne_du_systeme(ligne + '\n'), "Le relevé");
}

// A missing or null count is 0; counts stay whole unless a record gave a decimal one.
Json somme(const Json& a, const Json& b) {
  // A null plus 3 gives the whole number 3, while 3 plus 2.5 gives 5.5.
  if (a.is_number_float() || b.is_number_float())
    return (a.is_number() ? a.get<double>() : 0.0) + (b.is_number() ? b.get<double>() : 0.0);
  return (a.is_number() ? a.get<std::int64_t>() : 0) + (b.is_number() ? b.get<std::int64_t>() : 0);
}

// Gives null for a missing key, which somme counts as 0, and adds nothing to the record.
Json champ(const Json& enregistrement, const char* cle) {
  const auto trouve = enregistrement.find(cle);
  return trouve == enregistrement.end() ? Json() : *trouve;
}

// Starts the total at its first record. The cost key appears only once a record gives a numeric
// cost, and rounding keeps binary residue out: 0.1 plus 0.2 is stored as 0.3. Engine and model are
// those of the latest record, null if it names none.
void ajouter_au_total(Json& total, const Json& enregistrement) {
  if (!total.is_object()) total = Json::object({{"demandes", 0}});
  total["demandes"] = total["demandes"].get<std::int64_t>() + 1;
  for (const char* cle : JETONS) total[cle] = somme(champ(total, cle), champ(enregistrement, cle));
  if (const Json cout = champ(enregistrement, "cout_usd"); cout.is_number())
    total["cout_usd"] = socle::arrondi(somme(champ(total, "cout_usd"), cout).get<double>(), 5);
  total["moteur"] = champ(enregistrement, "moteur");
  total["modele"] = champ(enregistrement, "modele");
}

}  // namespace

void Consommation::compter(const Json& enregistrement, std::string_view mode,
                           std::optional<NumeroEchange> de) {
  const Json fonction = champ(enregistrement, "fonction");
  if (fonction == "test") return;

  Json ligne = Json::object({{"date", date_du_releve()}, {"mode", std::string(mode)}});
  // The record's own fields come last and replace a date or mode of the same name.
  for (const auto& [cle, valeur] : enregistrement.items()) ligne[cle] = valeur;

  std::lock_guard garde(verrou_);
  ajouter_ligne(chemins().consommation, socle::ecrire_json(ligne));
  // A record without a function is null here, so it is reported as an event and not added to the
  // live total.
  if (fonction != DIRECT) {
    Json proprietes = Json::object({{"mode", std::string(mode)}, {"demandes", 1}});
    for (const auto& [cle, valeur] : enregistrement.items()) proprietes[cle] = valeur;
    beta::noter("ia_consommation", proprietes);
    return;
  }
  // A live request of an exchange already closed was in no total that is still to be reported.
  if (de && numero_ && *de != *numero_) return;
  // The first live record creates a null entry here, which ajouter_au_total turns into an object.
  ajouter_au_total(conso_[DIRECT], enregistrement);
}

// Taking the total, clearing it and setting the new number happen under one lock, so no live
// record can slip in between and be lost or counted for the wrong exchange.
std::optional<Json> Consommation::changer_d_echange(NumeroEchange suivant) {
  std::lock_guard garde(verrou_);
  std::optional<Json> total;
  if (const auto trouve = conso_.find(DIRECT); trouve != conso_.end()) total = std::move(*trouve);
  conso_ = Json::object();
  numero_ = suivant;
  return total;
}

Json Consommation::tout() const {
  std::lock_guard garde(verrou_);
  return conso_;
}

}  // namespace copilote
