#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "moteurs/flux.hpp"

// What the user pastes for a connection, checked before any request is made with it.
namespace moteurs {

/// A key or an address that cannot be sent; its message says why, and never quotes either.
struct ErreurSaisie : ErreurMoteur {
  using ErreurMoteur::ErreurMoteur;
};

/// Why `cle` cannot go in a request header: a line break, a NUL or another control character,
/// a character outside ASCII, or a length beyond any provider's keys. None for a usable key.
std::optional<std::string> defaut_de_cle(std::string_view cle);

/// Why `url` cannot be requested: no http(s) scheme, a control character, or too long.
std::optional<std::string> defaut_d_adresse(std::string_view url);

/// Throws ErreurSaisie with the fault of the key or the address, when there is one.
void verifier_cle(std::string_view cle);
void verifier_adresse(std::string_view url);

}  // namespace moteurs
