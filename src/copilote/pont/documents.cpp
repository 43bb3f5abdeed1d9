// The knowledge documents of the current mode: viewing, adding, setting aside and putting
// back, opening, reloading.
#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

#include "beta/usage.hpp"
#include "copilote/documents/consignes.hpp"
#include "copilote/documents/html.hpp"
#include "copilote/documents/ouverture.hpp"
#include "copilote/documents/pages.hpp"
#include "copilote/documents/tables.hpp"
#include "copilote/orchestre/divuzeda.hpp"
#include "copilote/pont/api.hpp"
#include "plateforme/bureau.hpp"
#include "socle/fichiers.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

namespace fs = std::filesystem;

// The subfolder of the documents folder that retirer_document moves files into and
// remettre_documents takes them from. Renaming it here would leave files set aside earlier out of
// reach of remettre_documents.
constexpr std::string_view RETIRES = "retirés";
constexpr std::string_view FILTRE_DOCUMENTS = "Documents (*.pdf;*.docx;*.xlsx;*.pptx;*.md;*.txt)";
// Begins with its own separator because ajouter_document puts the refused name directly in front
// of it.
constexpr std::string_view FORMATS_ACCEPTES =
    " : formats acceptés : PDF, Word (.docx), Excel (.xlsx), PowerPoint (.pptx), .md, .txt";
constexpr std::string_view RECHARGES =
    "Documents rechargés : Claude les utilise dès la prochaine question";
/// Characters of instructions beyond which the AI is said to answer more slowly.
constexpr std::size_t CONSIGNES_LOURDES = 150000;

/// Choosing a free name and writing under it are one step for every writer of the folder.
std::mutex verrou_dossier;

/// Stem and suffix, split at the last dot as the interpreter's paths split them: a leading or
/// trailing dot opens no suffix.
std::pair<std::string_view, std::string_view> tronc_et_suffixe(std::string_view nom) {
  const std::size_t point = nom.rfind('.');
  // "rapport.v2.pdf" gives "rapport.v2" and ".pdf", while ".md" and "notes." come back whole with
  // an empty suffix. Both views point into `nom`, which must outlive them.
  if (point == std::string_view::npos || point == 0 || point + 1 == nom.size()) return {nom, {}};
  return {nom.substr(0, point), nom.substr(point)};
}

// Lower case and with its dot, so "Plan.PDF" gives ".pdf"; empty when the name has no suffix.
std::string format_de(std::string_view nom) {
  return socle::minuscules(tronc_et_suffixe(nom).second);
}

// nom_nettoye leaves a null character in place, so ajouter_document calls this on the raw name
// before cleaning it.
void refuser_nul(std::string_view nom) {
  if (nom.find('\0') != std::string_view::npos)
    throw std::invalid_argument("Un nom de fichier ne peut pas contenir de caractère nul.");
}

/// Whoever asks, a document is written only directly in the documents folder.
void verifier_nom(std::string_view nom) {
  refuser_nul(nom);
  // The colon is refused along with the separators because on Windows it can introduce a drive or
  // a named stream, as in "C:plan.md". "." and ".." would name a folder instead of a document.
  if (nom.empty() || nom == "." || nom == ".." ||
      nom.find_first_of("/\\:") != std::string_view::npos)
    throw std::invalid_argument(fmt::format(
        "« {} » n'est pas un nom de fichier simple : le document n'a pas été écrit.", nom));
}

/// The last component of a name given as a Windows path, with the characters that Windows
/// refuses in a file name made underscores.
std::string nom_nettoye(std::string_view nom) {
  std::string_view dernier;
  std::size_t debut = 0;
  // The bound includes nom.size() so that the piece after the last separator is read too; the next
  // step then goes past it and ends the loop. "C:\docs\plan.md" leaves "plan.md", and so does
  // "docs\plan.md\", since empty pieces do not replace the last one kept.
  while (debut <= nom.size()) {
    const std::size_t fin = std::min(nom.find_first_of("\\/", debut), nom.size());
    const std::string_view morceau = nom.substr(debut, fin - debut);
    if (!morceau.empty() && morceau != ".") dernier = morceau;
    debut = fin + 1;
  }
  std::string propre(dernier);
  // The split has already removed the separators, so this mostly concerns the other characters:
  // "a:b?.pdf" becomes "a_b_.pdf".
  for (char& c : propre)
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
  return propre;
}

/// Standard Base64 as the interpreter's lenient decoder reads it: characters outside the
/// alphabet are skipped and a complete padding ends the data.
std::string depuis_base64(std::string_view texte) {
  const auto valeur = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string octets;
  octets.reserve(texte.size() / 4 * 3);
  std::uint32_t reste = 0;
  int position = 0;  // characters of the current group of four
  int bourrage = 0;
  for (const char c : texte) {
    if (c == '=') {
      // Padding counts only once a group holds two characters. In "TQ==" the two characters give
      // the byte "M" and leave position at 2; the first sign makes 3, the second makes 4, and the
      // decoding ends there whatever follows.
      if (position >= 2 && position + ++bourrage >= 4) return octets;
      continue;
    }
    const int v = valeur(c);
    if (v < 0) continue;
    // A sign followed by more data did not complete its group, so the count of signs starts again.
    bourrage = 0;
    // Older bits are left to shift out of the unsigned accumulator. The byte is taken 4, 2 or 0
    // bits up, for positions 1, 2 and 3, and the mask drops what lies above it.
    reste = (reste << 6) | static_cast<std::uint32_t>(v);
    // Each character after the first of a group completes one more byte.
    if (position > 0) octets.push_back(static_cast<char>((reste >> (6 - 2 * position)) & 0xFF));
    position = (position + 1) % 4;
  }
  // Reached when no complete padding ended the data. "TWFu" closes its group and passes; "TWF"
  // stops at position 3 and is refused rather than stored cut short.
  if (position != 0)
    throw std::invalid_argument("Le contenu reçu est incomplet : le document n'a pas été ajouté.");
  return octets;
}

/// `nom` in `dossier`, or "stem (2).suffix", "stem (3).suffix"… when that is taken.
fs::path nom_libre(const fs::path& dossier, std::string_view nom) {
  // Callers hold verrou_dossier from this search until the file is in place; otherwise two of them
  // could settle on the same free name.
  const auto [tronc, suffixe] = tronc_et_suffixe(nom);
  fs::path candidat = dossier / socle::chemin(nom);
  for (int n = 2; socle::nom_pris(candidat); ++n)
    candidat = dossier / socle::chemin(fmt::format("{} ({}){}", tronc, n, suffixe));
  return candidat;
}

// The number is a position in the list as it stands at this call, the one etat gives the page as
// "id". It is checked while still signed, because a negative number cast to size_t would become a
// huge index.
fs::path document_numero(const Divuzeda& c, std::int64_t numero) {
  const std::vector<fs::path> documents = c.documents();
  if (numero < 0 || numero >= static_cast<std::int64_t>(documents.size()))
    throw std::out_of_range(
        fmt::format("Aucun document n° {} : la liste en compte {}.", numero, documents.size()));
  return documents[static_cast<std::size_t>(numero)];
}

std::shared_ptr<hote::Fenetre> fenetre_de(const Divuzeda& c) {
  std::shared_ptr<hote::Fenetre> fenetre = c.fenetre();
  if (!fenetre) throw std::runtime_error("La fenêtre de Tavelune n'est pas ouverte.");
  return fenetre;
}

// A rename can replace an existing target, so callers make sure beforehand that `cible` is free:
// retirer_document through nom_libre, remettre_documents by skipping taken names.
void deplacer(const fs::path& source, const fs::path& cible) {
  std::error_code erreur;
  fs::rename(source, cible, erreur);
  if (erreur)
    throw socle::ErreurFichier(
        socle::echec_de_fichier("Le fichier", source, socle::Operation::deplacer, erreur));
}

}  // namespace

// The suffix decides the shape of the answer: page data for a PDF, HTML with its list of headings
// for the rest. The "type" field tells the page which one it received.
socle::Json Api::document(std::int64_t numero) const {
  const fs::path fichier = document_numero(c_, numero);
  if (format_de(socle::texte_du_chemin(fichier.filename())) == ".pdf")
    return socle::Json{{"type", "pdf"}, {"pages", pages_pdf(fichier)}};
  const DocumentHtml vue = markdown_en_html(fichier);
  socle::Json titres = socle::Json::array();
  for (const TitreHtml& titre : vue.titres)
    titres.push_back({{"id", titre.id}, {"niveau", titre.niveau}, {"texte", titre.texte}});
  return socle::Json{{"type", "md"}, {"html", vue.html}, {"titres", std::move(titres)}};
}

// A refused format comes back as an "erreur" entry, whereas a null character or truncated content
// throws. The format is tested before decoding, so a refused file is not decoded.
socle::Json Api::ajouter_document(const std::string& nom, const std::string& contenu_base64) {
  refuser_nul(nom);
  const std::string propre = nom_nettoye(nom);
  if (std::find(EXTENSIONS_DOCUMENTS.begin(), EXTENSIONS_DOCUMENTS.end(), format_de(propre)) ==
      EXTENSIONS_DOCUMENTS.end())
    return socle::Json{{"erreur", propre + std::string(FORMATS_ACCEPTES)}};
  return copier({{propre, depuis_base64(contenu_base64)}});
}

std::optional<socle::Json> Api::choisir_documents() {
  const std::vector<fs::path> choisis =
      fenetre_de(c_)->choisir_fichiers({}, true, {std::string(FILTRE_DOCUMENTS)});
  // Nothing chosen means nothing to copy: the folder is left as it is and no reload takes place.
  if (choisis.empty()) return std::nullopt;
  std::vector<FichierCopie> fichiers;
  for (const fs::path& choisi : choisis)
    fichiers.emplace_back(socle::texte_du_chemin(choisi.filename()), socle::lire_octets(choisi));
  return copier(fichiers);
}

socle::Json Api::copier(const std::vector<FichierCopie>& fichiers) {
  // All the names are checked before the first write, so one bad name in a batch leaves the folder
  // untouched.
  for (const auto& fichier : fichiers) verifier_nom(fichier.first);
  // One snapshot of the mode serves for the folder, the usage note and the measure of the
  // instructions, so they agree even if the current mode changes meanwhile.
  const std::shared_ptr<const ModeCourant> courant = c_.connaissance().actuel();
  const fs::path dossier = copilote::dossier_documents(courant->dossier);
  std::vector<std::string> ajoutes;
  {
    std::lock_guard garde(verrou_dossier);
    for (const auto& [nom, contenu] : fichiers) {
      // Each file is written before the next name is sought, so two files called "plan.pdf" in one
      // batch become "plan.pdf" and "plan (2).pdf". `ajoutes` keeps the names as written, not as
      // asked.
      const fs::path cible = nom_libre(dossier, nom);
      socle::remplacer_fichier(cible, contenu);
      ajoutes.push_back(socle::texte_du_chemin(cible.filename()));
    }
  }
  // The usage note receives the distinct formats without their dot, not the file names: two PDFs
  // and a Word file give "docx" and "pdf".
  std::set<std::string> formats;
  for (const std::string& nom : ajoutes) {
    std::string format = format_de(nom);
    if (!format.empty()) format.erase(0, 1);
    formats.insert(std::move(format));
  }
  beta::noter(
      "documents_ajoutes",
      {{"nombre", ajoutes.size()}, {"mode", courant->cle}, {"formats", socle::Json(formats)}});

  // Called once the lock is released, and before the message below, because recharger sends a
  // status of its own that would otherwise come last.
  socle::Json etat = recharger();
  const std::size_t taille =
      socle::longueur(consignes_du_mode(*courant->mode, courant->dossier, "auto"));
  // The limit itself is not heavy. Above it the figure is rounded down to thousands, so 160 900
  // characters are announced as 160 k.
  if (taille > CONSIGNES_LOURDES)
    c_.sur_statut(fmt::format(
        "Attention : {} k caractères de documents, Claude répondra plus lentement", taille / 1000));
  else
    c_.sur_statut("Ajouté : " + socle::joindre(ajoutes, ", ") +
                  ". Claude s'en sert dès la prochaine question");
  etat["ajoutes"] = ajoutes;
  return etat;
}

socle::Json Api::retirer_document(std::int64_t numero) {
  const fs::path fichier = document_numero(c_, numero);
  const fs::path retires = fichier.parent_path() / socle::chemin(RETIRES);
  {
    std::lock_guard garde(verrou_dossier);
    std::error_code erreur;
    // A folder that already exists is not an error here, so only a real failure to create it
    // throws.
    fs::create_directory(retires, erreur);
    if (erreur)
      throw socle::ErreurFichier(
          socle::echec_de_fichier("Le dossier", retires, socle::Operation::creer, erreur));
    // A document set aside earlier under the same name is kept beside it.
    deplacer(fichier, nom_libre(retires, socle::texte_du_chemin(fichier.filename())));
  }
  return recharger();
}

// Three outcomes: an "erreur" entry when no file is set aside, no value when nothing was put back,
// and otherwise the new state with the names under "ajoutes", as copier returns it.
std::optional<socle::Json> Api::remettre_documents() {
  const fs::path dossier = c_.dossier_documents();
  const fs::path retires = dossier / socle::chemin(RETIRES);
  std::error_code erreur;
  // `erreur` is tested last because is_empty returns false when it fails; without that test an
  // unreadable folder would pass for one with files in it.
  if (!fs::is_directory(retires, erreur) || fs::is_empty(retires, erreur) || erreur)
    return socle::Json{{"erreur", "Aucun document retiré pour l'instant."}};

  // The dialog runs before the lock is taken, so other writers of the folder do not wait while the
  // user chooses.
  const std::vector<fs::path> choisis = fenetre_de(c_)->choisir_fichiers(retires, true, {});
  std::vector<std::string> remis;
  {
    std::lock_guard garde(verrou_dossier);
    for (const fs::path& choisi : choisis) {
      std::error_code ignore;
      // The dialog lets the user wander to other folders, so files that are not directly in
      // `retires` are skipped. The folders themselves are compared, not the spelling of their
      // paths.
      if (!socle::nom_pris(choisi) || !fs::equivalent(choisi.parent_path(), retires, ignore))
        continue;
      const fs::path cible = dossier / choisi.filename();
      // A document already in use under that name wins: the other stays set aside, and no numbered
      // name is made for it.
      if (socle::nom_pris(cible)) continue;
      deplacer(choisi, cible);
      remis.push_back(socle::texte_du_chemin(choisi.filename()));
    }
  }
  if (remis.empty()) return std::nullopt;
  c_.sur_statut("Remis : " + socle::joindre(remis, ", "));
  socle::Json etat = recharger();
  etat["ajoutes"] = remis;
  return etat;
}

// Unlike copier, this writes under the exact name given, without looking for a free one, so
// writing the same name again targets the same document.
void Api::ecrire_document(const std::string& nom, const std::string& texte) {
  verifier_nom(nom);
  {
    std::lock_guard garde(verrou_dossier);
    socle::remplacer_fichier(c_.dossier_documents() / socle::chemin(nom), texte);
  }
  recharger();
}

void Api::ouvrir(std::int64_t numero) const {
  ouvrir_fichier(document_numero(c_, numero));
}

void Api::ouvrir_dossier() const {
  plateforme::ouvrir(socle::texte_du_chemin(c_.dossier_documents()));
}

// The knowledge is reloaded before etat() is built, so the returned state follows the change.
// Methods here that take verrou_dossier release it before calling this.
socle::Json Api::recharger() {
  c_.recharger_connaissances();
  c_.sur_statut(std::string(RECHARGES));
  return etat();
}

}  // namespace copilote
