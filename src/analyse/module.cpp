// The face of `analyse`: French requests and questions, landmarks and word tests.
#include "analyse/chiffres.hpp"
#include "analyse/demandes.hpp"
#include "analyse/mots.hpp"
#include "analyse/reperes.hpp"
#include "hote/face.hpp"

namespace {

/// A count from Python; a negative one counts as none.
std::size_t compte(long long valeur) {
  // Without the test, -1 would convert to the largest `std::size_t`, and a negative number of
  // sentences would mean all of them instead of none.
  return valeur < 0 ? 0 : static_cast<std::size_t>(valeur);
}

// Copying each text into a `std::string` lets one template serve vectors of strings and vectors of
// views. The views from `chiffres` point into the lambda's `texte`, so the list has to be built
// while that parameter is alive.
template <class Textes>
nb::list en_liste(const Textes& textes) {
  nb::list liste;
  for (const auto& texte : textes) liste.append(nb::cast(std::string(texte)));
  return liste;
}

void enregistrer_demandes(nb::module_& module) {
  // Built from the very pattern that `demandes` and `reperes` split on, so a change to that
  // pattern reaches Python too.
  module.attr("FIN_DE_PHRASE") = hote::motif_python(analyse::fin_de_phrase());
  module.def(
      "demandes",
      [](const std::string& texte) {
        nb::list liste;
        for (const analyse::Demande& piece : analyse::demandes(texte))
          liste.append(nb::make_tuple(piece.texte, piece.est));
        return liste;
      },
      nb::arg("texte"));
  module.def(
      "questions", [](const std::string& texte) { return en_liste(analyse::questions(texte)); },
      nb::arg("texte"));
}

void enregistrer_reperes(nb::module_& module) {
  module.def(
      "reperes",
      [](const std::string& texte, long long nombre) {
        return en_liste(analyse::reperes(texte, compte(nombre)));
      },
      nb::arg("texte"), nb::arg("nombre") = 3);
  // The binding passes both arguments explicitly, so the default in the header does not reach
  // Python: the 9 given here has to change together with it, and so does the 3 of `reperes`.
  module.def(
      "repere",
      [](const std::string& phrase, long long mots) {
        return analyse::repere(phrase, compte(mots));
      },
      nb::arg("phrase"), nb::arg("mots") = 9);
  // For the tests, which hold the figures to the pattern that defines them.
  module.def(
      "_chiffres", [](const std::string& texte) { return en_liste(analyse::chiffres(texte)); },
      nb::arg("texte"));
}

void enregistrer_mots(nb::module_& module) {
  module.def(
      "elargir", [](const std::string& texte) { return analyse::elargir(texte); },
      nb::arg("texte"));
  module.def(
      "merite_absence", [](const std::string& demande) { return analyse::merite_absence(demande); },
      nb::arg("demande"));
  module.def(
      "sur_le_parcours", [](const std::string& texte) { return analyse::sur_le_parcours(texte); },
      nb::arg("texte"));
}

}  // namespace

NB_MODULE(analyse, module) {
  hote::preparer_module(module);
  enregistrer_demandes(module);
  enregistrer_reperes(module);
  enregistrer_mots(module);
}
