#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace copilote {

/// A level-2 or level-3 heading of a document, for the outline beside its HTML.
struct TitreHtml {
  std::string id;  ///< the `id` of the heading element in the HTML
  int niveau = 0;
  std::string texte;  ///< what the viewer shows of the heading, without « and », trimmed
};

struct DocumentHtml {
  std::string html;
  std::vector<TitreHtml> titres;
};

/// HTML from elsewhere (a document, a downloaded page, an AI note) made safe to place inside
/// the application's page: no script, style or event attribute, no class; images only as
/// `data:` addresses; links only to http, https, mailto and the document's own headings;
/// the only ids are those of headings, prefixed with "doc-" so that no element of the page
/// can be shadowed. Every HTML that reaches the page goes through here.
std::string html_sur(std::string_view html);

/// Markdown text as safe HTML (html_sur), with its level-2 and level-3 headings in order.
DocumentHtml markdown_sur(std::string_view texte);

/// A document's text (through the knowledge store) as markdown_sur gives it.
/// Throws what reading the document throws.
DocumentHtml markdown_en_html(const std::filesystem::path& fichier);

}  // namespace copilote
