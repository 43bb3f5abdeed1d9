#pragma once

#include <string_view>

/// GLib's process-wide names (through `gi`).
namespace hote::glib {

/// Sets the program name and the application name under which the desktop shows this
/// process's windows. Throws ErreurPython when GLib cannot be loaded.
void nommer_programme(std::string_view nom);

}  // namespace hote::glib
