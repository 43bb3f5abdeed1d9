#pragma once

#include <filesystem>
#include <optional>

namespace hote {

/// An exclusive record lock on a whole file, through the interpreter's `fcntl.lockf`. The lock
/// belongs to this process alone: children neither inherit the descriptor nor the lock, and
/// the system drops it when the process ends, however it ends. Destroying the object releases
/// it.
class VerrouFichier {
 public:
  /// Opens the file (created with mode 0600 if missing, never through a symbolic link, and
  /// only when it belongs to this user) and locks it without waiting. None when another process
  /// holds the lock; any other failure throws ErreurPython.
  static std::optional<VerrouFichier> prendre(const std::filesystem::path& fichier);

  VerrouFichier(VerrouFichier&& autre) noexcept;
  VerrouFichier& operator=(VerrouFichier&& autre) noexcept;
  VerrouFichier(const VerrouFichier&) = delete;
  ~VerrouFichier();

 private:
  explicit VerrouFichier(int descripteur) : descripteur_(descripteur) {}
  int descripteur_ = -1;
};

}  // namespace hote
