// Outside web pages that the page may open: the publisher's site and the providers' key pages.
#include <algorithm>

#include "copilote/pont/api.hpp"
#include "moteurs/catalogue.hpp"
#include "plateforme/bureau.hpp"
#include "socle/editeur.hpp"

namespace copilote {
namespace {

bool permis(const std::string& lien) {
  // Without a site, no text is one of its pages.
  const std::string site = socle::editeur().site;
  if (!site.empty() && lien.starts_with(site + "/")) return true;
  const std::vector<std::string_view> cles = moteurs::liens_cles();
  return std::find(cles.begin(), cles.end(), lien) != cles.end();
}

}  // namespace

void Api::ouvrir_lien(const std::string& lien) const {
  if (permis(lien)) plateforme::ouvrir(lien);
}

}  // namespace copilote
