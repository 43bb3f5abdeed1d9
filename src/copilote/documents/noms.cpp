/*
 * Works out the name under which a document is shown, from its file name and, for some Markdown
 * files, from its first line. nom_document tries its rules in order and stops at the first that
 * fits; titre_pack serves one of them and can be called alone. Both fall back on the stem in
 * words.
 */
#include "copilote/documents/noms.hpp"

#include "copilote/documents/tables.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

constexpr std::string_view OCTETS_BOM = "\xEF\xBB\xBF";
constexpr std::string_view FIN_DE_PACK = ": réponses préparées";

std::string remplacer(std::string texte, char quoi, char par) {
  // Works byte by byte, which leaves accented letters whole as long as both characters are ASCII.
  for (char& c : texte)
    if (c == quoi) c = par;
  return texte;
}

std::string tronc(const std::filesystem::path& fichier) {
  return socle::texte_du_chemin(fichier.stem());
}

std::string premiere_ligne(const std::filesystem::path& fichier) {
  std::string texte;
  try {
    texte = socle::lire_texte(fichier);
  } catch (const socle::ErreurFichier&) {
    return {};
  }
  std::string_view ligne(texte);
  // A byte order mark would otherwise stand before the "#" and keep it from being removed.
  if (socle::commence_par(ligne, OCTETS_BOM)) ligne.remove_prefix(OCTETS_BOM.size());
  // Without a line feed, find gives npos and the whole text is the line.
  return std::string(ligne.substr(0, ligne.find('\n')));
}

}  // namespace

std::string titre_pack(const std::filesystem::path& fichier) {
  const std::string ligne = premiere_ligne(fichier);
  // titre is a view into ligne, which must live as long as it does. "# Alpha: réponses préparées"
  // becomes "Alpha".
  std::string_view titre = socle::rogner(socle::rogner_debut(ligne, "#"));
  if (socle::finit_par(titre, FIN_DE_PACK)) titre.remove_suffix(FIN_DE_PACK.size());
  titre = socle::rogner(titre);
  // A first line of nothing but marks, or of the closing words alone, leaves no title and falls
  // through to the stem.
  if (!titre.empty()) return std::string(titre);
  return socle::capitaliser(remplacer(tronc(fichier), '-', ' '));
}

std::string nom_document(const std::filesystem::path& fichier) {
  const std::string stem = tronc(fichier);
  const std::string bas = socle::minuscules(stem);
  for (const auto& [prefixe, nom] : NOMS_DOCUMENTS)
    if (socle::commence_par(bas, prefixe)) return std::string(nom);
  if (socle::commence_par(bas, "rdv-"))
    return "RDV " + socle::en_titre(remplacer(stem.substr(4), '-', ' '));
  const std::string suffixe = socle::minuscules(socle::texte_du_chemin(fichier.extension()));
  if ((socle::commence_par(bas, "vente-") || socle::commence_par(bas, "entretien-")) &&
      suffixe == ".md")
    return titre_pack(fichier);
  return socle::capitaliser(remplacer(remplacer(stem, '-', ' '), '_', ' '));
}

}  // namespace copilote
