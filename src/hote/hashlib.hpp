#pragma once

#include <string>
#include <string_view>

/// Digests of `hashlib`.
namespace hote::hashlib {

/// `hashlib.sha1(octets).hexdigest()`: 40 lower-case hexadecimal digits.
std::string sha1_hex(std::string_view octets);

}  // namespace hote::hashlib
