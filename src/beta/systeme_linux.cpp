#include <string_view>

#include "beta/systeme.hpp"
#include "hote/systeme.hpp"

namespace beta {
namespace {

bool chiffre(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string version_du_systeme() {
  std::string version;
  try {
    version = hote::version_noyau();
  } catch (const std::exception&) {
    return {};
  }
  // "6.1.0-18-amd64" gives "6.1.0": numbers joined by single dots, from the start.
  std::size_t fin = 0;
  while (fin < version.size() && chiffre(version[fin])) {
    while (fin < version.size() && chiffre(version[fin])) ++fin;
    if (fin + 1 < version.size() && version[fin] == '.' && chiffre(version[fin + 1])) ++fin;
  }
  return version.substr(0, fin);
}

}  // namespace beta
