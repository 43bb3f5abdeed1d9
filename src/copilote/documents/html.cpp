/*
 * Turns Markdown or raw HTML into filtered HTML for the viewer, with a list of headings to
 * navigate by. Markdown is converted first, then its HTML goes through the same allow-list as raw
 * HTML, where `filtrer` rewrites or drops single attributes. The heading list is built from the
 * conversion's own heading tree, so it has to add the id prefix that the filter adds to the HTML.
 */
#include "copilote/documents/html.hpp"

#include "copilote/documents/memoire.hpp"
#include "hote/markdown.hpp"
#include "hote/nh3.hpp"
#include "socle/texte.hpp"

namespace copilote {
namespace {

// Keeps the ids of a document apart from those of the page around it. Ids, internal links and the
// heading list must all use it, or links stop reaching their headings.
constexpr std::string_view PREFIXE_ID = "doc-";

bool commence_sans_casse(std::string_view valeur, std::string_view debut) {
  return socle::commence_par(socle::minuscules(socle::debut(valeur, debut.size())), debut);
}

// Runs on attributes that the rules allow: a returned text replaces the value, and none removes
// the attribute.
std::optional<std::string> filtrer(std::string_view balise, std::string_view attribut,
                                   std::string_view valeur) {
  if (attribut == "id") return std::string(PREFIXE_ID) + std::string(valeur);
  if (balise == "a" && attribut == "href") {
    const std::string_view adresse = socle::rogner(valeur);
    // "#prix" becomes "#doc-prix", to follow the renamed id; a bare "#" names no heading and stays
    // as it is.
    if (socle::commence_par(adresse, "#"))
      return adresse.size() == 1 ? std::string(adresse)
                                 : "#" + std::string(PREFIXE_ID) + std::string(adresse.substr(1));
    for (std::string_view schema : {"http://", "https://", "mailto:"})
      if (commence_sans_casse(adresse, schema)) return std::string(adresse);
    // Relative paths and other schemes lose their `href`, while the link's text remains.
    return std::nullopt;
  }
  if (balise == "img" && attribut == "src") {
    const std::string_view adresse = socle::rogner(valeur);
    // Only embedded images keep their source, so displaying a document fetches no picture from a
    // remote address.
    if (commence_sans_casse(adresse, "data:image/")) return std::string(adresse);
    return std::nullopt;
  }
  return std::string(valeur);
}

const hote::nh3::Regles& regles() {
  // Built at the first call and kept for the whole run, so the returned reference stays valid.
  // "data" is among the schemes for the sake of images; `filtrer` refuses it on links.
  static const hote::nh3::Regles valeur{
      .balises = {"a",    "abbr",    "b",        "blockquote", "br",         "caption", "cite",
                  "code", "col",     "colgroup", "dd",         "del",        "details", "dfn",
                  "div",  "dl",      "dt",       "em",         "figcaption", "figure",  "h1",
                  "h2",   "h3",      "h4",       "h5",         "h6",         "hr",      "i",
                  "img",  "ins",     "kbd",      "li",         "mark",       "ol",      "p",
                  "pre",  "q",       "s",        "samp",       "small",      "span",    "strong",
                  "sub",  "summary", "sup",      "table",      "tbody",      "td",      "tfoot",
                  "th",   "thead",   "tr",       "u",          "ul",         "var"},
      .attributs = {{"h1", {"id"}},
                    {"h2", {"id"}},
                    {"h3", {"id"}},
                    {"h4", {"id"}},
                    {"h5", {"id"}},
                    {"h6", {"id"}},
                    {"a", {"href", "title"}},
                    {"img", {"src", "alt", "title", "width", "height"}},
                    {"abbr", {"title"}},
                    {"th", {"colspan", "rowspan", "align"}},
                    {"td", {"colspan", "rowspan", "align"}},
                    {"ol", {"start"}},
                    {"col", {"span"}},
                    {"colgroup", {"span"}}},
      .schemas = {"http", "https", "mailto", "data"},
      .filtre = filtrer,
  };
  return valeur;
}

/// What the viewer shows of a heading, without « and », trimmed; raw HTML in it included.
std::string texte_du_titre(const hote::markdown::Titre& titre) {
  const std::string affiche = hote::nh3::texte_affiche(titre.html);
  std::string texte;
  // Goes byte by byte, which suits UTF-8 because the two bytes of a guillemet cannot match inside
  // another character. Both guillemets have the same length, so one size serves for either: "«
  // Prix »" gives "Prix".
  for (std::string_view reste = affiche; !reste.empty();) {
    if (socle::commence_par(reste, "«") || socle::commence_par(reste, "»")) {
      reste.remove_prefix(std::string_view("«").size());
      continue;
    }
    texte += reste.front();
    reste.remove_prefix(1);
  }
  return std::string(socle::rogner(texte));
}

void parcourir(const std::vector<hote::markdown::Titre>& titres, std::vector<TitreHtml>& sortie) {
  for (const auto& titre : titres) {
    // Headings of other levels are not listed, but their children are still visited, so a level 2
    // heading under a level 1 title is found.
    if (titre.niveau == 2 || titre.niveau == 3) {
      // A heading that shows nothing (an image alone, empty markup) has nothing to list.
      if (std::string texte = texte_du_titre(titre); !texte.empty())
        sortie.push_back({std::string(PREFIXE_ID) + titre.id, titre.niveau, std::move(texte)});
    }
    // Visiting children right after their parent keeps the list in document order.
    parcourir(titre.enfants, sortie);
  }
}

}  // namespace

std::string html_sur(std::string_view html) {
  return hote::nh3::nettoyer(html, regles());
}

DocumentHtml markdown_sur(std::string_view texte) {
  // The "toc" extension gives headings the ids that the list and the internal links point to.
  const hote::markdown::Conversion conversion =
      hote::markdown::convertir(texte, {"extra", "toc", "sane_lists", "nl2br"});
  DocumentHtml document{html_sur(conversion.html), {}};
  parcourir(conversion.titres, document.titres);
  return document;
}

DocumentHtml markdown_en_html(const std::filesystem::path& fichier) {
  return markdown_sur(memoire_documents().texte(fichier));
}

}  // namespace copilote
