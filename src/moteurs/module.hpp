#pragma once

// The registration functions of the face of `moteurs`, one per subject.
#include <memory>

#include "hote/face.hpp"
#include "moteurs/config.hpp"
#include "moteurs/flux.hpp"

namespace moteurs {

/// The Python types of streams and sessions.
void enregistrer_flux(nb::module_& module);
/// The engine choice, the keys, the service catalogue.
void enregistrer_config(nb::module_& module);
/// Usage records and readable failures.
void enregistrer_usage(nb::module_& module);
/// Sessions and one-shot generation on the active engine; the exit hook.
void enregistrer_generation(nb::module_& module);
/// The Claude Code tool: command line, status, install, login, sessions.
void enregistrer_claude(nb::module_& module);
/// The Anthropic API and compatible services.
void enregistrer_http(nb::module_& module);

/// A stream as a Python iterator of (genre, valeur) pairs whose StopIteration carries the
/// final value; the GIL is released while it waits.
nb::object flux_python(std::unique_ptr<Flux> flux);
/// Binds SessionClaudeCode, SessionAPI and SessionCompatible.
void lier_sessions(nb::module_& module);
/// An open session of `moteur` as an object of that engine's Python class.
nb::object session_python(Moteur moteur, std::unique_ptr<Session> session);

}  // namespace moteurs
