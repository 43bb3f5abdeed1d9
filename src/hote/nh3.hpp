#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

/// HTML sanitising, through the interpreter's `nh3`. Each call takes the GIL for its length;
/// a failure (the package missing included) throws ErreurPython.
namespace hote::nh3 {

/// What `nh3.clean` keeps: the elements, their attributes, the URL schemes; then the filter
/// sees each kept attribute and gives the value to write, or none to drop the attribute.
struct Regles {
  std::set<std::string> balises;
  std::map<std::string, std::set<std::string>> attributs;
  std::set<std::string> schemas;
  std::function<std::optional<std::string>(std::string_view balise, std::string_view attribut,
                                           std::string_view valeur)>
      filtre;
};

/// `nh3.clean(html, tags=…, attributes=…, url_schemes=…, attribute_filter=…)`; comments and
/// the content of script and style elements are dropped.
std::string nettoyer(std::string_view html, const Regles& regles);

/// The text that `html` shows: `nettoyer` keeping no element, then `html.unescape`.
std::string texte_affiche(std::string_view html);

}  // namespace hote::nh3
