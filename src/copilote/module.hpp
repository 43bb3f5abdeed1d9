#pragma once

// The registration functions of the face of `copilote`, one per subject.
#include "hote/face.hpp"

namespace copilote {

/// Imports, paths, version, modes and the settings tables.
void enregistrer_reglages(nb::module_& module);
/// Normal forms and the French text tests.
void enregistrer_langue(nb::module_& module);
/// Speech capture and transcription.
void enregistrer_parole(nb::module_& module);
/// The document readers: PDF, Word, Excel, PowerPoint and plain text.
void enregistrer_lecture(nb::module_& module);
/// Knowledge folders, the knowledge text, the AI instructions of a mode and the viewer.
void enregistrer_documents(nb::module_& module);
/// Exchange journals read back, summarised and debriefed.
void enregistrer_journal(nb::module_& module);
/// Prepared answers, intents, passages, sentences, answer packs and the interview grid.
void enregistrer_fiches(nb::module_& module);
/// The matcher: prepared answers, packs, passages and the grid against what is said.
void enregistrer_rapprocheur(nb::module_& module);
/// The orchestrator `Divuzeda` and the prompter.
void enregistrer_orchestre(nb::module_& module);
/// The bridge `Api` of the main page.
void enregistrer_pont(nb::module_& module);
/// The entry point `main`.
void enregistrer_entree(nb::module_& module);

}  // namespace copilote
