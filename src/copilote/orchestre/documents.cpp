// The documents of the current mode's knowledge location, and its prepared answers.
#include <algorithm>
#include <system_error>

#include "copilote/documents/memoire.hpp"
#include "copilote/documents/noms.hpp"
#include "copilote/orchestre/divuzeda.hpp"

namespace copilote {

namespace fs = std::filesystem;

// A location that is not a directory gives a one-item list holding the path itself, and so does
// one whose check fails, because the error goes to `erreur` instead of being thrown.
std::vector<fs::path> documents_du_mode(const fs::path& dossier) {
  std::error_code erreur;
  std::vector<fs::path> documents;
  if (fs::is_directory(dossier, erreur))
    documents = documents_du_dossier(dossier);
  else
    documents.push_back(dossier);
  // Stable, so the documents after the "Préparation" ones keep the order they were listed in.
  std::stable_partition(documents.begin(), documents.end(),
                        [](const fs::path& p) { return nom_document(p) == "Préparation"; });
  return documents;
}

fs::path dossier_documents(const fs::path& dossier) {
  std::error_code erreur;
  return fs::is_directory(dossier, erreur) ? dossier : dossier.parent_path();
}

std::vector<fs::path> Divuzeda::documents() const {
  return documents_du_mode(connaissance_.actuel()->dossier);
}

// The `copilote::` qualifier is needed: inside the class the bare name finds this member, which
// takes no argument.
fs::path Divuzeda::dossier_documents() const {
  return copilote::dossier_documents(connaissance_.actuel()->dossier);
}

// Falls back to reading the prepared answers from the location while there is no matcher or its
// index is not there yet.
std::vector<Entree> Divuzeda::fiches() const {
  if (const std::shared_ptr<Rapprocheur> matcher = rapprocheur())
    if (const std::shared_ptr<const Index> index = matcher->index()) return index->entrees;
  return reponses_preparees(connaissance_.actuel()->dossier);
}

}  // namespace copilote
