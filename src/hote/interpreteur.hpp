#pragma once

#include <exception>
#include <filesystem>
#include <functional>

#include "hote/python.hpp"

/// The interpreter's own process: its standard error, its hook for the failures of threads,
/// its immediate end, and callables made of C++ functions.
namespace hote::interpreteur {

/// A callable of the interpreter that runs `corps` without the GIL, with its first argument
/// (None when called without any). What `corps` throws reaches the caller as an exception.
Objet appelable(std::function<void(const Objet& argument)> corps);

/// Gives each standard descriptor (0 to 2) that the process started without the null device, so
/// that no file or pipe that a library opens later takes its number and receives what is
/// written to that stream. Called before the packages load; `sortie_erreur_vers` then replaces
/// our own placeholder.
void reserver_descripteurs_standard();
/// Whether the process has a standard-error stream (`sys.stderr`): a windowed start has none.
bool a_une_sortie_erreur();
/// The errors' log `fichier`, opened at the first call for appending, UTF-8 and line by line,
/// and kept for the life of the process: every later call gives that same stream, whatever path
/// it names, so that one stream writes the log. Takes the GIL.
Objet journal(const std::filesystem::path& fichier);
/// Makes `journal(fichier)` the standard error of the interpreter and of the C library, for the
/// life of the process.
void sortie_erreur_vers(const std::filesystem::path& fichier);

/// Installs a hook for the uncaught exceptions of the interpreter's threads: each is given to
/// `rapport` (without the GIL), then to the hook that was in place, which prints its trace.
void sur_exception_de_fil(std::function<void(std::exception_ptr erreur)> rapport);

/// Flushes the standard streams and ends the process at once with `statut`, without waiting for
/// any thread and without the interpreter's exit processing.
[[noreturn]] void sortir_immediatement(int statut);

}  // namespace hote::interpreteur
