#pragma once

#include <functional>

/// The threads of speech capture and transcription, stopped together when the module goes.
namespace copilote::parole {

/// `proprietaire` runs `arret` at the module's exit unless it leaves first.
void inscrire_arret(const void* proprietaire, std::function<void()> arret);
void retirer_arret(const void* proprietaire);
/// Stops every owner still there, in the order they came.
void arreter_tout();

}  // namespace copilote::parole
