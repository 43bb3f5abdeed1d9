#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "socle/horloge.hpp"
#include "socle/json.hpp"

namespace copilote {

/// What stands for an exchange wherever exchanges are listed: computed afresh from its journal
/// and the files beside it.
struct ResumeEchange {
  std::string id;            ///< the journal's stem
  std::string jour;          ///< "%Y-%m-%d"
  std::string jour_libelle;  ///< «Aujourd'hui · lundi 5 janvier», «Hier · …», «Lundi 5 janvier»
  std::string debut;         ///< "%H:%M", from the identifier
  std::string fin;           ///< hours and minutes of the latest entry
  std::int64_t duree = 0;     ///< minutes, from the identifier to the latest entry
  std::string mode;           ///< the header's label
  std::int64_t reponses = 0;  ///< cards, passages and AI answers shown
  std::int64_t phrases = 0;   ///< entries
  std::string apercu;         ///< the first question heard, else the first sentence heard
  bool compte_rendu = false;
  bool debrief = false;
  socle::Json titre, note, humeur;  ///< from the debrief; null without one
  std::int64_t a_faire_restants = 0;
};

/// The summary of the journal `fichier`; none when its stem is no exchange identifier (or
/// names no real date). `aujourd_hui` names the day labels. Throws socle::ErreurFichier when
/// the journal cannot be read.
std::optional<ResumeEchange> resume_echange(const std::filesystem::path& fichier,
                                            const socle::DateLocale& aujourd_hui);

/// The summary as the page and the debrief's report read it, under the members' names.
socle::Json resume_en_json(const ResumeEchange& r);

}  // namespace copilote
