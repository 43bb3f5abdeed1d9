#pragma once

#include <cstdint>
#include <string_view>

#include "plateforme/route.hpp"

/// What the rest of the program knows of the system. The flags hold Windows's values on every
/// system, so that the program behaves alike everywhere; only the road that the functions of
/// this module take follows the system it was built for.
namespace plateforme {

inline constexpr bool MAC = false;
inline constexpr bool WINDOWS = true;
inline constexpr std::string_view SYSTEME = "windows";
/// The microphone library's host API whose input devices are offered as microphones.
inline constexpr std::string_view API_MICRO = route::API_MICRO;
/// CREATE_NO_WINDOW: a child process started without a console window.
inline constexpr std::uint32_t SANS_FENETRE = 0x08000000;

}  // namespace plateforme
