#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

struct _object;

/// The interpreter, seen from C++. Nothing here needs the interpreter's headers.
namespace hote {

using PyObjet = _object;

/// A strong reference to an interpreter object. Copying and releasing take the GIL, so an
/// Objet may live in any thread's C++ code.
class Objet {
 public:
  Objet() = default;
  /// Takes over a new reference.
  static Objet prendre(PyObjet* nouveau);
  /// Adds a reference to a borrowed one.
  static Objet emprunter(PyObjet* emprunte);
  Objet(const Objet& autre);
  Objet(Objet&& autre) noexcept;
  Objet& operator=(Objet autre) noexcept;
  ~Objet();

  PyObjet* pointeur() const { return objet_; }
  bool vide() const { return objet_ == nullptr; }
  /// Gives the reference away.
  PyObjet* lacher();

 private:
  PyObjet* objet_ = nullptr;
};

/// An interpreter exception on its way through C++. A Python caller receives the very same
/// exception object, class and message unchanged.
class ErreurPython : public std::runtime_error {
 public:
  ErreurPython(Objet exception, std::string classe, std::string message);
  const Objet& exception() const { return exception_; }
  /// The exception's class name, as `type(e).__name__`.
  const std::string& classe() const { return classe_; }
  /// Whether it is an OSError: the system refused a file (absent, locked, a folder), not
  /// what the file holds.
  [[nodiscard]] bool du_systeme() const;

 private:
  Objet exception_;
  std::string classe_;
};

/// Holds the GIL for its lifetime, whether or not the thread already had it.
class AvecGil {
 public:
  AvecGil();
  ~AvecGil();
  AvecGil(const AvecGil&) = delete;
  AvecGil& operator=(const AvecGil&) = delete;

 private:
  int etat_;
};

/// Releases the GIL for its lifetime when the calling thread holds it.
class SansGil {
 public:
  SansGil();
  ~SansGil();
  SansGil(const SansGil&) = delete;
  SansGil& operator=(const SansGil&) = delete;

 private:
  void* sauvegarde_ = nullptr;
};

/// Whether the interpreter is shutting down; no thread may enter it then.
bool interpreteur_en_arret();

}  // namespace hote
