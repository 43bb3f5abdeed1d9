#pragma once

#include <string>

/// What the interpreter's `sys` and `platform` report of the operating system.
namespace hote {

/// `sys.getwindowsversion()` as "major.minor.build". Windows only.
std::string version_windows();
/// `platform.release()`: the kernel's release text, such as "6.1.0-18-amd64" on Linux.
std::string version_noyau();

}  // namespace hote
