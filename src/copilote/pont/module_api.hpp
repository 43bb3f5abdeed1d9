#pragma once

// The Python class `Api`: one binding function per subject, each in its own face file. A page
// argument of a type that a method cannot use, or a call with too few or too many, fails before
// the method runs, with one French sentence for every page method.
#include "copilote/pont/api.hpp"
#include "hote/face.hpp"

namespace copilote {

using ClasseApi = nb::class_<Api>;

/// Page state, settings, microphones and mode.
void lier_api_etat(ClasseApi& classe);
/// Knowledge documents, answer packs and listening.
void lier_api_documents(ClasseApi& classe);
/// Typed questions, notes, recipes and the contact brief.
void lier_api_saisie(ClasseApi& classe);
/// The AI engine connection, outside links and the end of an exchange.
void lier_api_connexion(ClasseApi& classe);
/// The learned answers that wait, validated or dropped.
void lier_api_apprises(ClasseApi& classe);
/// Past exchanges, their deletion and questions on them.
void lier_api_historique(ClasseApi& classe);
/// The debrief of a past exchange.
void lier_api_debrief(ClasseApi& classe);

}  // namespace copilote
