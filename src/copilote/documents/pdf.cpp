#include "copilote/documents/pdf.hpp"

#include "copilote/documents/lecture.hpp"
#include "copilote/documents/motifs.hpp"
#include "copilote/documents/pdf_tableaux.hpp"
#include "copilote/documents/tableaux.hpp"
#include "hote/pypdf.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

/// Longest line, in characters, and most words that a heading may have.
constexpr std::size_t TITRE_CARACTERES_MAX = 70;
constexpr std::size_t TITRE_MOTS_MAX = 8;
constexpr std::u32string_view FINS_DE_PHRASE = U".,;:!?»)";

/// «R É S U M É» becomes «RÉSUMÉ».
std::string joindre_lettres(std::string_view texte) {
  std::string sortie;
  std::size_t avant = 0;
  for (const auto& trouve : motif_lettres_espacees().toutes(texte)) {
    sortie.append(texte.substr(avant, trouve.debut() - avant));
    for (char c : trouve.texte())
      if (c != ' ') sortie += c;
    avant = trouve.fin();
  }
  sortie.append(texte.substr(avant));
  return sortie;
}

/// A short line that starts with a capital and does not end like a sentence: a heading, and so
/// is a name alone on its line.
bool est_titre(std::string_view ligne) {
  const std::u32string points = socle::vers_u32(ligne);
  if (points.empty() || points.size() > TITRE_CARACTERES_MAX) return false;
  if (socle::nombre_de_mots(ligne) > TITRE_MOTS_MAX) return false;
  if (!socle::est_majuscule(points.front())) return false;
  return FINS_DE_PHRASE.find(points.back()) == std::u32string_view::npos;
}

/// The page text when the layout extraction fails: the plain one, whose spacing the table
/// detection then works on.
std::string texte_de_page(const hote::pypdf::Lecteur& lecteur, std::size_t page) {
  try {
    return lecteur.texte_mis_en_page(page);
  } catch (const hote::ErreurPython&) {
    return lecteur.texte_brut(page);
  }
}

void lire_page(std::string_view texte, std::vector<std::string>& blocs) {
  const std::string joint = joindre_lettres(texte);
  const std::vector<std::string_view> lignes = socle::lignes(joint);
  std::vector<std::string_view> prose;
  const auto fermer_prose = [&] {
    if (prose.empty()) return;
    blocs.push_back(pdf_en_sections(socle::joindre(prose, "\n")));
    prose.clear();
  };
  for (std::size_t i = 0; i < lignes.size();) {
    if (auto tableau = tableau_pdf(lignes, i)) {
      fermer_prose();
      blocs.push_back(socle::joindre(lignes_de_tableau(tableau->rangees), "\n"));
      i = tableau->fin;
    } else {
      prose.push_back(lignes[i]);
      ++i;
    }
  }
  fermer_prose();
}

}  // namespace

std::string pdf_en_sections(std::string_view texte) {
  std::vector<std::string> blocs;
  std::vector<std::string_view> paragraphe;
  const auto fermer_paragraphe = [&] {
    if (paragraphe.empty()) return;
    blocs.push_back(socle::joindre(paragraphe, " "));
    paragraphe.clear();
  };
  for (std::string_view brute : socle::lignes(texte)) {
    const std::string_view ligne = socle::rogner(brute);
    if (ligne.empty()) continue;
    if (est_titre(ligne)) {
      fermer_paragraphe();
      blocs.push_back("## " + std::string(ligne));
    } else {
      paragraphe.push_back(ligne);
    }
  }
  fermer_paragraphe();
  return socle::joindre(blocs, "\n\n");
}

std::string pdf_en_markdown(const std::filesystem::path& chemin) {
  hote::pypdf::Lecteur lecteur(chemin);
  // The package opens a PDF whose user password is empty by itself; another password is the
  // user's to give, and the text cannot be read without it.
  if (lecteur.chiffre() && !lecteur.dechiffrer(""))
    throw ErreurDocument("Le PDF « " + socle::texte_du_chemin(chemin.filename()) +
                         " » est protégé par un mot de passe : son texte ne peut pas être lu.");
  std::vector<std::string> blocs;
  const std::size_t pages = lecteur.pages();
  for (std::size_t page = 0; page < pages; ++page) lire_page(texte_de_page(lecteur, page), blocs);
  std::erase_if(blocs, [](const std::string& bloc) { return socle::rogner(bloc).empty(); });
  return socle::joindre(blocs, "\n\n");
}

}  // namespace copilote
