#pragma once

// The Python class `Divuzeda`: one binding function per subject, each in its own face file.
#include "copilote/orchestre/divuzeda.hpp"
#include "hote/face.hpp"

namespace copilote {

using ClasseDivuzeda = nb::class_<Divuzeda>;

/// `appel()` with the GIL released, its result converted afterwards by the caller: for the
/// members that lock, read files or send to the page.
template <class Appel>
auto sans_gil(Appel&& appel) {
  nb::gil_scoped_release relache;
  return appel();
}

/// Construction, start-up, listening, the sound watcher and the settings.
void lier_orchestre(ClasseDivuzeda& classe);
/// Knowledge, learned answers, instructions, history and mode change.
void lier_connaissance(ClasseDivuzeda& classe);
/// The event loop, the page events, the journal and the usage ledger.
void lier_boucle(ClasseDivuzeda& classe);
/// The live road: cards, questions, the end-of-turn wait, the user's sentences.
void lier_direct(ClasseDivuzeda& classe);
/// The debrief of an exchange.
void lier_debrief(ClasseDivuzeda& classe);
/// Requests to the prompter (and the class `Souffleur`, registered on the module).
void lier_souffleur(nb::module_& module, ClasseDivuzeda& classe);

}  // namespace copilote
