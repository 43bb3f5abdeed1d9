#pragma once

#include <string_view>

#include "hote/python.hpp"

/// .NET objects of the window toolkit's Windows back end, through the interpreter's bridge to
/// the .NET runtime (the modules `System` and `System.Drawing`).
namespace hote::dotnet {

/// Sets the `Icon` of the form of a toolkit window (its `native`) to
/// `System.Drawing.Icon(fichier)`, inside `native.Invoke(System.Action(...))` so that the form's
/// own thread does it; returns once it has. Whatever fails (no runtime, no form, no such icon)
/// crosses as ErreurPython.
void poser_icone(const Objet& fenetre, std::string_view fichier);

}  // namespace hote::dotnet
