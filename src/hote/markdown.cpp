/*
 * Converts Markdown text with a converter made for that call, then copies the HTML and the tree of
 * headings into C++ values. The result holds no Python object, so it can be used without the GIL.
 * The helpers that read the headings rely on the GIL that `convertir` holds.
 */
#include "hote/markdown.hpp"

#include "hote/interne.hpp"

namespace hote::markdown {
namespace {

// An absent key reads as an empty string; a key that is present must hold a str.
std::string texte_de(PyObject* dictionnaire, const char* cle) {
  PyObject* valeur = PyDict_GetItemString(dictionnaire, cle);  // borrowed
  if (valeur == nullptr) return {};
  return interne::texte_cpp(valeur);
}

// Recurses into "children", so one level-1 heading with two level-2 headings under it gives a
// vector of one `Titre` whose `enfants` has two.
std::vector<Titre> titres_de(PyObject* jetons) {
  std::vector<Titre> titres;
  Objet iterateur = interne::verifie(PyObject_GetIter(jetons));
  while (PyObject* element = PyIter_Next(iterateur.pointeur())) {
    // Owns the new reference before the `continue` or a throw can leave the iteration; `element`
    // stays usable as long as `jeton` lives.
    Objet jeton = Objet::prendre(element);
    if (!PyDict_Check(element)) continue;
    Titre titre;
    if (PyObject* niveau = PyDict_GetItemString(element, "level")) {
      titre.niveau = static_cast<int>(PyLong_AsLong(niveau));
      // PyLong_AsLong returns -1 both for a failure and for a real -1, so only the error indicator
      // tells them apart.
      if (PyErr_Occurred()) interne::lever_erreur_courante();
    }
    titre.id = texte_de(element, "id");
    titre.html = texte_de(element, "html");
    if (PyObject* enfants = PyDict_GetItemString(element, "children"))
      titre.enfants = titres_de(enfants);
    titres.push_back(std::move(titre));
  }
  // PyIter_Next returns null at the end and on an error alike; without this test a broken
  // iteration would pass for a short list.
  if (PyErr_Occurred()) interne::lever_erreur_courante();
  return titres;
}

}  // namespace

Conversion convertir(std::string_view texte, const std::vector<std::string_view>& extensions) {
  AvecGil gil;
  Objet module = interne::importer("markdown");
  Objet liste = interne::verifie(PyList_New(0));
  for (std::string_view extension : extensions)
    if (PyList_Append(liste.pointeur(), interne::texte_python(extension).pointeur()) != 0)
      interne::lever_erreur_courante();
  Objet options = interne::verifie(PyDict_New());
  if (PyDict_SetItemString(options.pointeur(), "extensions", liste.pointeur()) != 0)
    interne::lever_erreur_courante();
  Objet sans_argument = interne::verifie(PyTuple_New(0));
  Objet convertisseur =
      interne::verifie(PyObject_Call(interne::attribut(module.pointeur(), "Markdown").pointeur(),
                                     sans_argument.pointeur(), options.pointeur()));
  Objet source = interne::texte_python(texte);
  Objet html = interne::verifie(
      PyObject_CallMethod(convertisseur.pointeur(), "convert", "O", source.pointeur()));
  Conversion conversion;
  conversion.html = interne::texte_cpp(html.pointeur());
  // The attribute exists only if an extension has set it, and reading it otherwise would throw.
  if (PyObject_HasAttrString(convertisseur.pointeur(), "toc_tokens"))
    conversion.titres =
        titres_de(interne::attribut(convertisseur.pointeur(), "toc_tokens").pointeur());
  return conversion;
}

}  // namespace hote::markdown
