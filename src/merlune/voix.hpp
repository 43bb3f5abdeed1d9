#pragma once

#include <filesystem>
#include <functional>
#include <string>

/// The local voice: its pack installed from the publisher's download site, and its server.
namespace merlune {

using Statut = std::function<void(const std::string&)>;

/// Prepares the voice pack in `dossier` and starts its server, off the calling thread, and
/// returns at once; progress goes to `sur_statut`. Without a download site (the publisher's
/// value is empty) there is nothing to fetch: nothing is requested, nothing is reported and
/// the voice never becomes ready.
void charger(const std::filesystem::path& dossier, Statut sur_statut);
/// Whether the voice server answers.
bool pret();
/// The exit hook: ends the preparation and the server.
void arreter();

}  // namespace merlune
