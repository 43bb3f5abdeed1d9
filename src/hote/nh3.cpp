/*
 * Sanitises HTML by turning a `Regles` into the keyword arguments of `nh3.clean`. The optional C++
 * filter travels as a Python callable whose `self` is a capsule owning a copy of the function, so
 * the callback needs no global state. Showing plain text reuses the same cleaning with empty
 * rules.
 */
#include "hote/nh3.hpp"

#include "hote/interne.hpp"

namespace hote::nh3 {
namespace {

using Filtre = decltype(Regles::filtre);
// PyCapsule_GetPointer compares this name with the one given at creation, so the creation, the
// callback and the release must use the same constant.
constexpr const char* NOM_CAPSULE = "tavelune.filtre_nh3";

// Runs when the last reference to the capsule goes, and frees the copy that `nettoyer` allocated.
void liberer_capsule(PyObject* capsule) {
  delete static_cast<Filtre*>(PyCapsule_GetPointer(capsule, NOM_CAPSULE));
}

// The bytes belong to the str object, so the view is valid only while `texte` lives. A str that
// UTF-8 can't encode, such as one with a lone surrogate, throws.
std::string_view vue(PyObject* texte) {
  Py_ssize_t taille = 0;
  const char* octets = PyUnicode_AsUTF8AndSize(texte, &taille);
  if (octets == nullptr) interne::lever_erreur_courante();
  return {octets, static_cast<std::size_t>(taille)};
}

// Called from C, so no C++ exception may leave it: each handler sets a Python exception instead,
// and the null at the end reports it.
PyObject* filtrer(PyObject* capsule, PyObject* arguments) {
  try {
    const auto& filtre = *static_cast<Filtre*>(PyCapsule_GetPointer(capsule, NOM_CAPSULE));
    PyObject* balise = nullptr;
    PyObject* attribut = nullptr;
    PyObject* valeur = nullptr;
    if (!PyArg_ParseTuple(arguments, "UUU", &balise, &attribut, &valeur)) return nullptr;
    const std::optional<std::string> garde = filtre(vue(balise), vue(attribut), vue(valeur));
    if (!garde) Py_RETURN_NONE;
    // The caller receives a new reference, hence `lacher` rather than a pointer that the temporary
    // would release.
    return interne::texte_python(*garde).lacher();
  } catch (const ErreurPython& e) {
    // PyErr_SetRaisedException steals a reference; the extra one leaves `e` its own.
    PyErr_SetRaisedException(Py_NewRef(e.exception().pointeur()));
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}

// Static because PyCFunction_New keeps a pointer to the definition and doesn't copy it.
PyMethodDef DEFINITION_FILTRE = {"filtrer_attribut", filtrer, METH_VARARGS, nullptr};

Objet ensemble(const std::set<std::string>& valeurs) {
  Objet sortie = interne::verifie(PySet_New(nullptr));
  for (const std::string& valeur : valeurs)
    if (PySet_Add(sortie.pointeur(), interne::texte_python(valeur).pointeur()) != 0)
      interne::lever_erreur_courante();
  return sortie;
}

void poser(const Objet& dictionnaire, const char* cle, const Objet& valeur) {
  if (PyDict_SetItemString(dictionnaire.pointeur(), cle, valeur.pointeur()) != 0)
    interne::lever_erreur_courante();
}

}  // namespace

std::string nettoyer(std::string_view html, const Regles& regles) {
  AvecGil gil;
  Objet module = interne::importer("nh3");
  Objet attributs = interne::verifie(PyDict_New());
  for (const auto& [balise, noms] : regles.attributs)
    poser(attributs, balise.c_str(), ensemble(noms));
  Objet options = interne::verifie(PyDict_New());
  poser(options, "tags", ensemble(regles.balises));
  poser(options, "attributes", attributs);
  poser(options, "url_schemes", ensemble(regles.schemas));
  // An empty std::function would throw when called, so the option is then left out.
  if (regles.filtre) {
    Objet capsule =
        interne::verifie(PyCapsule_New(new Filtre(regles.filtre), NOM_CAPSULE, liberer_capsule));
    poser(options, "attribute_filter",
          interne::verifie(PyCFunction_New(&DEFINITION_FILTRE, capsule.pointeur())));
  }
  Objet source = interne::texte_python(html);
  Objet arguments = interne::verifie(PyTuple_Pack(1, source.pointeur()));
  Objet propre =
      interne::verifie(PyObject_Call(interne::attribut(module.pointeur(), "clean").pointeur(),
                                     arguments.pointeur(), options.pointeur()));
  return interne::texte_cpp(propre.pointeur());
}

std::string texte_affiche(std::string_view html) {
  // The order matters: `&lt;b&gt;` passes the cleaning as text and becomes `<b>` afterwards,
  // whereas unescaping first would make it a tag to remove. The result is therefore plain text, to
  // be escaped again before it goes into HTML.
  const std::string propre = nettoyer(html, Regles{});
  AvecGil gil;
  Objet module = interne::importer("html");
  Objet source = interne::texte_python(propre);
  return interne::texte_cpp(
      interne::verifie(PyObject_CallMethod(module.pointeur(), "unescape", "O", source.pointeur()))
          .pointeur());
}

}  // namespace hote::nh3
