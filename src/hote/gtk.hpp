#pragma once

#include <filesystem>
#include <optional>

#include "hote/python.hpp"

/// GTK windows of the window toolkit's Linux back end (through `gi`).
namespace hote::gtk {

/// The toolkit window's GTK window (its `native`); none before the toolkit has made it.
std::optional<Objet> fenetre_native(const Objet& fenetre);
/// Sets the GTK window's icon from an image file. The image is read here; the window takes it
/// on GTK's main context, at once when no main loop runs. Throws ErreurPython when the file
/// is missing or no image.
void poser_icone(const Objet& natif, const std::filesystem::path& image);
/// Whether the desktop shows the GTK window iconified; false before it is realised.
bool iconifiee(const Objet& natif);

}  // namespace hote::gtk
