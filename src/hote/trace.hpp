#pragma once

#include <exception>
#include <filesystem>
#include <string>

/// What a caught failure tells of itself, for reports.
namespace hote::trace {

/// Prints the failure to standard error: the interpreter's trace for a Python exception, its
/// message otherwise.
void imprimer(const std::exception_ptr& erreur);

/// Writes the same to the errors' log `journal` (`interpreteur::journal`) in place of standard
/// error.
void imprimer(const std::exception_ptr& erreur, const std::filesystem::path& journal);

/// Runs `etape`; what it throws is printed, and the caller goes on.
template <class Etape>
void essayer(Etape&& etape) {
  try {
    etape();
  } catch (...) {
    imprimer(std::current_exception());
  }
}

/// The failure's own text: `what()`, or nothing for what is no std::exception.
std::string message(const std::exception_ptr& erreur);

struct Origine {
  std::string type;      ///< the exception's class name, such as "ValueError" or "std::bad_alloc"
  std::string fonction;  ///< "name:line" of the innermost frame of its trace, empty without one
};
Origine origine(const std::exception_ptr& erreur);

}  // namespace hote::trace
