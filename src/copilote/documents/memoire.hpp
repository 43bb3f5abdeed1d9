#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace copilote {

/// One document of a knowledge folder, as read: its text, or why it could not be read.
struct DocumentLu {
  std::filesystem::path chemin;
  std::shared_ptr<const std::string> texte;  ///< null when the reading failed
  /// Why this reading failed; null when the failure is an earlier one of the file unchanged
  /// since, already reported.
  std::exception_ptr erreur;
};

/// The document texts of the knowledge folders in use, kept for the run so that the folder is
/// not converted again at every AI request. A text is given again only while the file keeps
/// its path, size and modification time; so is a failure of its content (a damaged file), not
/// read again. A file that could not be opened (open elsewhere, on Windows) is tried again at
/// every reading, its failure reported once while it lasts. Only the last few folders asked
/// for are held, each with exactly the documents it had when last read.
/// Safe to use from any thread; documents are read outside the lock.
class MemoireDocuments {
 public:
  using Lecteur = std::function<std::string(const std::filesystem::path&)>;
  static constexpr std::size_t DOSSIERS_GARDES = 4;

  explicit MemoireDocuments(Lecteur lecteur);

  /// The documents of a knowledge folder in their order (see documents_du_dossier), or the
  /// one document when `chemin` is not a folder. Throws ErreurFichier when the folder cannot
  /// be listed; a document that cannot be read comes back with its error.
  std::vector<DocumentLu> lire(const std::filesystem::path& chemin);
  /// One document's text: the kept one when a folder in use holds it unchanged, else read
  /// afresh (and not kept). Throws what the reader throws.
  std::string texte(const std::filesystem::path& document);
  void vider();

 private:
  struct Empreinte {
    std::uintmax_t taille = 0;
    std::int64_t date = 0;
    bool operator==(const Empreinte&) const = default;
  };
  struct Garde {
    Empreinte empreinte;
    std::shared_ptr<const std::string> texte;  ///< null for a failure
    bool refusee = false;  ///< the system would not open it: tried again at the next reading
  };
  struct Dossier {
    std::filesystem::path chemin;
    std::map<std::filesystem::path, Garde> documents;
  };

  static std::optional<Empreinte> empreinte(const std::filesystem::path& chemin);
  std::optional<Garde> gardee(const std::filesystem::path& dossier,
                              const std::filesystem::path& document,
                              const Empreinte& empreinte) const;

  Lecteur lecteur_;
  mutable std::mutex verrou_;
  std::list<Dossier> dossiers_;  ///< the most recently asked first
};

/// The one store that every reader of the knowledge folders goes through.
MemoireDocuments& memoire_documents();

/// The documents of a folder: its direct entries whose lower-cased suffix is one of
/// EXTENSIONS_DOCUMENTS, ordered by their lower-cased names. Throws ErreurFichier when the
/// folder cannot be listed.
std::vector<std::filesystem::path> documents_du_dossier(const std::filesystem::path& dossier);

}  // namespace copilote
