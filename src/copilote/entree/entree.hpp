#pragma once

// The application's start and end, around the window loop.
#include <functional>
#include <vector>

#include "copilote/orchestre/divuzeda.hpp"
#include "hote/python.hpp"

namespace copilote {

/// The page methods of a new bridge `Api` on `copilote`, each a callable of the interpreter
/// under its own name. Only the module's face can make them.
using FabriquePont = std::function<std::vector<hote::Objet>(Divuzeda& copilote)>;

/// Starts the application with the parsed command line and runs it until its main window
/// closes, then shuts it down and ends the process with status 0. Returns only when another
/// instance runs, having done nothing. A failure before the window loop runs is thrown.
void lancer_application(Arguments arguments, const FabriquePont& pont);

}  // namespace copilote
