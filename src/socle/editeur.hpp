#pragma once

#include <string>

namespace socle {

/// The publisher's values, fixed at build time. An empty value switches its service off.
struct ValeursEditeur {
  std::string site;          ///< download site: https scheme and host, no trailing slash
  std::string hote;          ///< analytics service: https scheme and host, no trailing slash
  std::string cle_projet;    ///< analytics project key
  std::string cle_publique;  ///< release signing key, hexadecimal
  std::string lien_avis;     ///< feedback mail link
};

/// Safe to read from any thread.
ValeursEditeur editeur();
/// For tests only: replaces the values for the rest of the process.
void remplacer_editeur(ValeursEditeur valeurs);

ValeursEditeur valeurs_editeur_de_construction();

}  // namespace socle
