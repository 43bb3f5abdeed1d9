#pragma once

#include <cstddef>
#include <string>

/// The operating system's cryptographically secure random source (`os.urandom`).
namespace hote::hasard {

/// `nombre` random bytes; throws ErreurPython when the system has no such source.
std::string octets(std::size_t nombre);

}  // namespace hote::hasard
