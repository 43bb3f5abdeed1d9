/*
 * Exposes the language functions to Python and publishes their patterns and word tables as module
 * attributes. enregistrer_langue does all of it on the module it is given: each function is bound
 * through a lambda that takes std::string arguments and calls the C++ one, results that are sets
 * or triples are rebuilt as Python objects, and the attributes are filled once, at registration.
 */
#include <nanobind/stl/vector.h>

#include "copilote/langue/demandes.hpp"
#include "copilote/langue/formes.hpp"
#include "copilote/langue/noms.hpp"
#include "copilote/langue/politesse.hpp"
#include "copilote/langue/questions.hpp"
#include "copilote/langue/traits.hpp"
#include "copilote/langue/vocabulaire.hpp"
#include "copilote/module.hpp"
#include "socle/ressemblance.hpp"

namespace copilote {
namespace {

// Bytes that are not valid UTF-8 become U+FFFD instead of raising an exception. The decoder
// returns a new reference, which steal takes over without counting it again.
nb::str texte_python(std::string_view texte) {
  return nb::steal<nb::str>(
      PyUnicode_DecodeUTF8(texte.data(), static_cast<Py_ssize_t>(texte.size()), "replace"));
}

// The set is built anew at each call, so Python code may change it without touching `traits`.
nb::set ensemble(const Traits& traits) {
  nb::set sortie;
  for (const std::string& trait : traits) sortie.add(texte_python(trait));
  return sortie;
}

nb::set ensemble(const ListeDeMots& liste) {
  nb::set sortie;
  for (const std::string_view mot : liste.mots()) sortie.add(texte_python(mot));
  return sortie;
}

}  // namespace

void enregistrer_langue(nb::module_& module) {
  module.def(
      "normaliser", [](const std::string& t) { return normaliser(t); }, nb::arg("texte"));
  module.def(
      "_plat", [](const std::string& t) { return plat(t); }, nb::arg("texte"));
  // The std::runtime_error thrown for an unreadable answer reaches Python as RuntimeError, by
  // nanobind's default translation.
  module.def(
      "objet_json", [](const std::string& texte) { return hote::vers_python(objet_json(texte)); },
      nb::arg("texte"));
  module.def(
      "vocabulaire_des_documents",
      [](const std::string& texte, std::int64_t nombre) {
        // A negative count is raised to 0 first: cast directly, -1 would become the largest
        // std::size_t and ask for a practically unlimited number of words.
        return vocabulaire_des_documents(
            texte, static_cast<std::size_t>(std::max<std::int64_t>(nombre, 0)));
      },
      nb::arg("texte"), nb::arg("nombre") = 40);

  module.def(
      "questions_du_texte", [](const std::string& t) { return questions_du_texte(t); },
      nb::arg("texte"));
  module.def(
      "simple_politesse", [](const std::string& t) { return simple_politesse(t); },
      nb::arg("texte"));
  module.def(
      "reponse_de_politesse", [](const std::string& t) { return reponse_de_politesse(t); },
      nb::arg("texte"));
  module.def(
      "vraie_question", [](const std::string& t) { return vraie_question(t); }, nb::arg("demande"));
  module.def(
      "sans_politesses", [](const std::string& t) { return sans_politesses(t); }, nb::arg("texte"));
  module.def(
      "demandes_questions",
      [](const std::string& texte) {
        // A tuple carries no member names, so the order demande, est, question is what Python code
        // has to rely on.
        nb::list triples;
        for (const DemandeQuestion& d : demandes_questions(texte))
          triples.append(nb::make_tuple(texte_python(d.demande), d.est, d.question));
        return triples;
      },
      nb::arg("texte"));
  module.def(
      "corriger_noms",
      [](const std::string& texte, const std::vector<std::string>& noms,
         const std::vector<std::string>& stricts) { return corriger_noms(texte, noms, stricts); },
      nb::arg("texte"), nb::arg("noms"), nb::arg("stricts") = std::vector<std::string>{});

  module.def(
      "mots_longs", [](const std::string& t) { return ensemble(mots_longs(t)); }, nb::arg("texte"));
  module.def(
      "codes", [](const std::string& t) { return ensemble(codes(t)); }, nb::arg("texte"));
  module.def(
      "quantites", [](const std::string& t) { return ensemble(quantites(t)); }, nb::arg("texte"));
  module.def(
      "mots_entiers", [](const std::string& t) { return ensemble(mots_entiers(t)); },
      nb::arg("texte"));
  module.def(
      "mots_distinctifs", [](const std::string& t) { return ensemble(mots_distinctifs(t)); },
      nb::arg("texte"));

  // The measure behind the name correction, for comparing it with the interpreter's own.
  module.def(
      "_ressemblance",
      [](const std::string& a, const std::string& b) { return socle::ressemblance(a, b); },
      nb::arg("a"), nb::arg("b"));

  // These attributes are set once, here: reassigning one in Python leaves the C++ functions on
  // their own pattern or list.
  module.attr("QUESTION_INDIRECTE") = hote::motif_python(motif_question_indirecte());
  module.attr("QUESTION") = hote::motif_python(motif_question());
  module.attr("QUESTION_DEDANS") = hote::motif_python(motif_question_dedans());
  module.attr("POLITESSE") = hote::motif_python(motif_politesse());
  module.attr("FAIT") = hote::motif_python(motif_fait());
  module.attr("_CODE") = hote::motif_python(motif_code());
  module.attr("_QUANTITE") = hote::motif_python(motif_quantite());
  module.attr("MOTS_OUTILS") = ensemble(mots_outils());
  module.attr("MOTS_VIDES") = ensemble(mots_vides());
  // Both sides are decoded to Python text, so a lookup takes a str key. The dict is a copy, and
  // changes to it do not reach chiffres().
  nb::dict table;
  for (const auto& [mot, nombre] : chiffres()) table[texte_python(mot)] = texte_python(nombre);
  module.attr("_CHIFFRES") = table;
}

}  // namespace copilote
