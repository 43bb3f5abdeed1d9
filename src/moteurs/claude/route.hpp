#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// What differs from one system to the other when the tool is run, installed or logged in.
/// The Windows road is built everywhere, so that its command lines are tested on every system.
namespace moteurs::claude {

struct Route {
  /// The creation flags of the tool's children, which must open no console window.
  std::optional<std::uint32_t> drapeaux_caches;
  /// The system's text line end, for what the tool reads from a file or its input.
  std::string_view fin_de_ligne;
  /// Starts the vendor's installation where the user can follow it; returns at once.
  void (*installer)();
  /// Starts the tool's own login where the user can answer it; false when nothing could be.
  bool (*connecter)(const std::filesystem::path& claude);
};

const Route& route_windows();
#ifndef _WIN32
const Route& route_linux();
#endif

/// The road of this system, or the Windows one once tests have asked for it.
const Route& route();
void prendre_route_windows(bool windows);

/// `texte` with each line feed in the road's text form.
std::string lignes_du_systeme(std::string_view texte, const Route& route);

}  // namespace moteurs::claude
