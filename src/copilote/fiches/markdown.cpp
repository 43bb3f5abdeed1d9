/*
 * Lists the Markdown documents of a folder and reads them through the shared document memory. The
 * throwing reader does the work; the overload with a callback wraps it and, once the callback has
 * been told, turns a failure into an empty optional.
 */
#include "copilote/fiches/markdown.hpp"

#include "copilote/documents/memoire.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::string_view OCTETS_BOM = "\xEF\xBB\xBF";

}  // namespace

bool est_markdown(const std::filesystem::path& chemin) {
  const std::string nom = socle::texte_du_chemin(chemin.filename());
  // The last dot decides: "A.MD" passes, "notes.md.txt" does not, and a name without a dot is
  // refused before substr could receive npos.
  const auto point = nom.rfind('.');
  return point != std::string::npos &&
         socle::minuscules(std::string_view(nom).substr(point)) == ".md";
}

std::vector<std::filesystem::path> fichiers_markdown(const std::filesystem::path& dossier) {
  std::vector<std::filesystem::path> fichiers;
  for (std::filesystem::path& document : documents_du_dossier(dossier))
    if (est_markdown(document)) fichiers.push_back(std::move(document));
  return fichiers;
}

std::string texte_markdown(const std::filesystem::path& fichier) {
  std::string texte = memoire_documents().texte(fichier);
  // Editors on Windows start UTF-8 files with one; it must not hide the first heading.
  if (socle::commence_par(texte, OCTETS_BOM)) texte.erase(0, OCTETS_BOM.size());
  return texte;
}

std::optional<std::string> texte_markdown(const std::filesystem::path& fichier,
                                          const SiIllisible& si_illisible) {
  try {
    return texte_markdown(fichier);
  } catch (...) {
    if (!si_illisible) throw;
    si_illisible(fichier, std::current_exception());
    return std::nullopt;
  }
}

}  // namespace copilote
