#pragma once

#include <string>

namespace beta {

/// The common property "windows": Windows's "major.minor.build"; elsewhere the leading numbers
/// of the kernel's release, such as "6.1.0". Empty when the system does not say.
std::string version_du_systeme();

}  // namespace beta
