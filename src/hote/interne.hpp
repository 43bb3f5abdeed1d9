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

/// Sets the pending exception, if any, aside for its lifetime and puts it back at the end,
/// dropping whatever the calls made meanwhile left pending: a clean-up that calls into the
/// interpreter while an exception unwinds (a stream closed as it drops) keeps that exception.
class ExceptionGardee {
 public:
  ExceptionGardee();
  ~ExceptionGardee();
  ExceptionGardee(const ExceptionGardee&) = delete;
  ExceptionGardee& operator=(const ExceptionGardee&) = delete;

 private:
  PyObject* exception_;
};

}  // namespace hote::interne
