#pragma once

#include <exception>
#include <string_view>

namespace copilote {

/// A failure that the user can do something about: one French line on standard error, its
/// trace in erreurs.log of the data folder (which whoever helps the user asks for), and its
/// usage event. Each call records its event and its trace; the line is said once per process,
/// since both sides of a conversation meet the same failures, and not at all when the start-up
/// script said it already. Never raises.
void signaler_echec(std::string_view lieu, std::string_view ligne,
                    const std::exception_ptr& erreur);

}  // namespace copilote
