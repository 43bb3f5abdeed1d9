#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The operating system's credential store, through the interpreter's `keyring`. Each call
/// takes the GIL for its length; every failure (the package missing, no store, the store's
/// refusal) throws ErreurPython with the package's own exception.
namespace hote::keyring {

/// Loads the package.
void charger();
/// The full name (module and class) of the store that the package has chosen, without asking
/// the store anything: "keyring.backends.fail.Keyring" when none is usable.
std::string nom_du_coffre();
/// `keyring.get_password`: none when there is no such entry.
std::optional<std::string> lire(std::string_view service, std::string_view utilisateur);
/// `keyring.set_password`, replacing any earlier value.
void ecrire(std::string_view service, std::string_view utilisateur, std::string_view secret);
/// `keyring.delete_password`; an absent entry is the store's error too.
void effacer(std::string_view service, std::string_view utilisateur);

}  // namespace hote::keyring
