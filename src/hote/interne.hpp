#pragma once

// For hote/*.cpp only: the interpreter's C interface with a few helpers. Every function here
// expects the GIL to be held.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>
#include <string_view>

#include "hote/python.hpp"

namespace hote::interne {

/// Throws the pending interpreter exception as ErreurPython.
[[noreturn]] void lever_erreur_courante();
/// `objet` if not null, else throws the pending exception.
Objet verifie(PyObject* objet);

Objet texte_python(std::string_view utf8);
/// A `str` as UTF-8; a lone surrogate becomes U+FFFD.
std::string texte_cpp(PyObject* objet);
/// `str(objet)` as UTF-8.
std::string representation(PyObject* objet);

Objet importer(const char* module);
Objet attribut(PyObject* objet, const char* nom);

}  // namespace hote::interne
