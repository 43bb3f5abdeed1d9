/*
 * Keeps the texts read from folders in memory, by folder and then by document, and judges by size
 * and modification time whether a kept entry still stands. lire lists a folder, reuses or reads
 * each document and then replaces the folder's entry as a whole; texte only looks up what lire
 * left there. The lock covers the list of folders, not the reading, so two threads may convert the
 * same file at once, and the later to finish replaces the other's entry.
 */
#include "copilote/documents/memoire.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "copilote/documents/lecture.hpp"
#include "copilote/documents/tables.hpp"
#include "hote/python.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

/// The same file under the same key however the caller wrote its path.
fs::path cle_de(const fs::path& chemin) {
  // Works on the text of the path without following links. If the absolute form cannot be had, the
  // path as given is the key.
  std::error_code erreur;
  fs::path absolu = fs::absolute(chemin, erreur);
  if (erreur) absolu = chemin;
  absolu = absolu.lexically_normal();
  // A trailing separator leaves an empty last component: "/notes/" becomes "/notes", the key that
  // "/notes" gives. A bare root has no relative part and stays as it is.
  if (!absolu.has_filename() && absolu.has_relative_path()) absolu = absolu.parent_path();
  return absolu;
}

bool est_document(const fs::path& nom) {
  const std::string suffixe = socle::minuscules(socle::texte_du_chemin(nom.extension()));
  return std::find(EXTENSIONS_DOCUMENTS.begin(), EXTENSIONS_DOCUMENTS.end(), suffixe) !=
         EXTENSIONS_DOCUMENTS.end();
}

/// A file that the system would not open or read, as against one whose content failed.
bool refus_du_systeme(const std::exception_ptr& erreur) {
  // An exception_ptr shows its type only once thrown again. What matches none of the named types
  // counts as a failure of content, which lire keeps and does not retry while the file is
  // unchanged.
  try {
    std::rethrow_exception(erreur);
  } catch (const hote::ErreurPython& e) {
    return e.du_systeme();
  } catch (const socle::ErreurFichier&) {
    return true;
  } catch (const std::system_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

MemoireDocuments::MemoireDocuments(Lecteur lecteur) : lecteur_(std::move(lecteur)) {}

// No value for anything but a regular file whose size and date can both be read; lire then neither
// looks such a document up nor keeps it.
std::optional<MemoireDocuments::Empreinte> MemoireDocuments::empreinte(const fs::path& chemin) {
  std::error_code erreur;
  if (!fs::is_regular_file(chemin, erreur)) return std::nullopt;
  const std::uintmax_t taille = fs::file_size(chemin, erreur);
  if (erreur) return std::nullopt;
  const auto date = fs::last_write_time(chemin, erreur);
  if (erreur) return std::nullopt;
  return Empreinte{taille, static_cast<std::int64_t>(date.time_since_epoch().count())};
}

std::optional<MemoireDocuments::Garde> MemoireDocuments::gardee(const fs::path& dossier,
                                                                const fs::path& document,
                                                                const Empreinte& attendue) const {
  // The entry is returned as a copy made under the lock, so it stays valid if another thread drops
  // the folder meanwhile; the text itself is shared through its pointer, not copied.
  const std::lock_guard garde(verrou_);
  for (const Dossier& d : dossiers_) {
    if (d.chemin != dossier) continue;
    const auto trouve = d.documents.find(document);
    if (trouve != d.documents.end() && trouve->second.empreinte == attendue) return trouve->second;
  }
  return std::nullopt;
}

std::vector<DocumentLu> MemoireDocuments::lire(const fs::path& chemin) {
  const fs::path cle = cle_de(chemin);
  std::error_code erreur;
  const bool dossier = fs::is_directory(chemin, erreur);
  std::vector<fs::path> documents;
  if (dossier)
    documents = documents_du_dossier(chemin);
  else
    documents.push_back(chemin);

  // The new entry is built apart from the kept one: documents gone from the folder are left out
  // simply because the loop does not meet them.
  std::map<fs::path, Garde> gardes;
  std::vector<DocumentLu> lus;
  lus.reserve(documents.size());
  for (const fs::path& document : documents) {
    // Has the same form as cle_de gives for the document's own path, so that texte can find it
    // under its parent folder.
    const fs::path cle_document = dossier ? cle / document.filename() : cle;
    // Taken before the reading, so that comparing it again afterwards reveals a file that changed
    // in between.
    const std::optional<Empreinte> avant = empreinte(document);
    const std::optional<Garde> connue = avant ? gardee(cle, cle_document, *avant) : std::nullopt;
    // A kept failure of content also ends here and comes back with neither text nor error. Only a
    // refusal by the system goes on to a new reading.
    if (connue && !connue->refusee) {
      lus.push_back({document, connue->texte, nullptr});
      gardes[cle_document] = *connue;
      continue;
    }
    std::shared_ptr<const std::string> texte;
    std::exception_ptr echec;
    try {
      // One document's failure is caught and carried in its result, so the rest of the folder is
      // still read.
      texte = std::make_shared<const std::string>(lecteur_(document));
    } catch (...) {
      echec = std::current_exception();
    }
    // Must come before echec is cleared below, because the kept entry has to remember the refusal
    // for the next reading.
    const bool refusee = echec && refus_du_systeme(echec);
    // A file that changed while it was read is given as read, but not kept.
    if (avant && empreinte(document) == avant) gardes[cle_document] = Garde{*avant, texte, refusee};
    // Refused again (still open elsewhere): reported the first time.
    if (connue && refusee) echec = nullptr;
    lus.push_back({document, std::move(texte), std::move(echec)});
  }

  const std::lock_guard garde(verrou_);
  dossiers_.remove_if([&](const Dossier& d) { return d.chemin == cle; });
  // With the old entry of the same folder removed just above, each folder appears once, the latest
  // at the front. A fifth folder pushes out the one asked for longest ago.
  dossiers_.push_front(Dossier{cle, std::move(gardes)});
  while (dossiers_.size() > DOSSIERS_GARDES) dossiers_.pop_back();
  return lus;
}

std::string MemoireDocuments::texte(const fs::path& document) {
  const fs::path cle = cle_de(document);
  if (const std::optional<Empreinte> actuelle = empreinte(document)) {
    // Looks under the parent folder first, then under the document's own path, which is the folder
    // key lire uses when it is given a single file.
    for (const fs::path& dossier : {cle.parent_path(), cle})
      if (const auto connue = gardee(dossier, cle, *actuelle); connue && connue->texte)
        return *connue->texte;
  }
  // A failure is read again, so that the caller sees its error.
  return lecteur_(document);
}

void MemoireDocuments::vider() {
  const std::lock_guard garde(verrou_);
  dossiers_.clear();
}

MemoireDocuments& memoire_documents() {
  // Built at the first call, once even if several threads arrive together, and shared from then
  // on.
  static MemoireDocuments memoire([](const fs::path& chemin) { return lire_document(chemin); });
  return memoire;
}

std::vector<fs::path> documents_du_dossier(const fs::path& dossier) {
  std::error_code erreur;
  fs::directory_iterator entrees(dossier, erreur);
  std::vector<std::pair<std::string, fs::path>> trouves;
  for (; !erreur && entrees != fs::directory_iterator(); entrees.increment(erreur)) {
    const fs::path nom = entrees->path().filename();
    if (est_document(nom))
      trouves.emplace_back(socle::minuscules(socle::texte_du_chemin(nom)), entrees->path());
  }
  // The loop stops at the first error, so a listing cut short throws here and no partial list is
  // returned.
  if (erreur)
    throw socle::ErreurFichier(fmt::format("Le dossier « {} » ne peut pas être lu : {}",
                                           socle::texte_du_chemin(dossier), erreur.message()));
  // Lower-cased UTF-8 compares code point by code point; the name itself breaks ties.
  std::sort(trouves.begin(), trouves.end(), [](const auto& a, const auto& b) {
    // Names that differ only by case, such as "A.md" and "a.md", tie on the lower-cased form; the
    // second comparison gives them a fixed order, whatever order the system lists them in.
    return a.first != b.first ? a.first < b.first
                              : socle::texte_du_chemin(a.second) < socle::texte_du_chemin(b.second);
  });
  std::vector<fs::path> chemins;
  chemins.reserve(trouves.size());
  for (auto& [cle, chemin] : trouves) chemins.push_back(std::move(chemin));
  return chemins;
}

}  // namespace copilote
