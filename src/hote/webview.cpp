#include "hote/webview.hpp"

#include <stdexcept>
#include <string>
#include <utility>

#include "hote/interne.hpp"
#include "hote/interpreteur.hpp"
#include "socle/fichiers.hpp"

namespace hote::webview {
namespace {

// The toolkit looks a called name up in its table of exposed functions, and failing that walks
// the window's page object by that name, dots and underscores included: with no object, the
// attributes of None itself. Its table is replaced by one that answers every name: the
// function exposed under it, or a refusal.

PyObject* refuser(PyObject* nom, PyObject*) {
  const std::string message =
      "La page ne peut pas appeler « " + interne::representation(nom) + " ».";
  PyErr_SetString(PyExc_AttributeError, message.c_str());
  return nullptr;
}

PyMethodDef DEFINITION_REFUS{"refus", refuser, METH_VARARGS, nullptr};

PyObject* chercher(PyObject* table, PyObject* arguments) {
  PyObject* nom = nullptr;
  PyObject* defaut = nullptr;
  if (PyArg_ParseTuple(arguments, "O|O", &nom, &defaut) == 0) return nullptr;
  if (PyObject* fonction = PyDict_GetItemWithError(table, nom)) return Py_NewRef(fonction);
  if (PyErr_Occurred() != nullptr) return nullptr;
  return PyCFunction_New(&DEFINITION_REFUS, nom);
}

PyMethodDef METHODES_TABLE[] = {{"get", chercher, METH_VARARGS, nullptr}, {}};
PyType_Slot EMPLACEMENTS_TABLE[] = {{Py_tp_methods, METHODES_TABLE}, {0, nullptr}};
PyType_Spec SPEC_TABLE{"tavelune.FonctionsDeLaPage", 0, 0, Py_TPFLAGS_DEFAULT, EMPLACEMENTS_TABLE};

Objet nouvelle_table() {
  // Made once and kept for the process: no interpreter object is released at exit.
  static PyObject* const type = [] {
    Objet bases = interne::verifie(PyTuple_Pack(1, reinterpret_cast<PyObject*>(&PyDict_Type)));
    return interne::verifie(PyType_FromSpecWithBases(&SPEC_TABLE, bases.pointeur())).lacher();
  }();
  return interne::verifie(PyObject_CallNoArgs(type));
}

void poser(const Objet& dictionnaire, const char* cle, PyObject* valeur) {
  if (PyDict_SetItemString(dictionnaire.pointeur(), cle, valeur) < 0)
    interne::lever_erreur_courante();
}

void poser(const Objet& dictionnaire, const char* cle, const Objet& valeur) {
  poser(dictionnaire, cle, valeur.pointeur());
}

Objet entier(int valeur) {
  return interne::verifie(PyLong_FromLong(valeur));
}

}  // namespace

Objet creer_fenetre(const Parametres& p) {
  AvecGil gil;
  Objet webview = interne::importer("webview");
  Objet arguments = interne::verifie(PyTuple_New(0));
  Objet nommes = interne::verifie(PyDict_New());
  poser(nommes, "title", interne::texte_python(p.titre));
  poser(nommes, "url", interne::texte_python(socle::texte_du_chemin(p.page)));
  poser(nommes, "js_api", Py_None);
  poser(nommes, "width", entier(p.largeur));
  poser(nommes, "height", entier(p.hauteur));
  poser(nommes, "x", entier(p.x));
  poser(nommes, "y", entier(p.y));
  poser(nommes, "min_size", interne::verifie(Py_BuildValue("(ii)", p.largeur_min, p.hauteur_min)));
  poser(nommes, "on_top", p.au_premier_plan ? Py_True : Py_False);
  poser(nommes, "background_color", interne::texte_python(p.fond));
  Objet creer = interne::attribut(webview.pointeur(), "create_window");
  Objet fenetre =
      interne::verifie(PyObject_Call(creer.pointeur(), arguments.pointeur(), nommes.pointeur()));

  Objet table = interne::attribut(fenetre.pointeur(), "_functions");
  if (!PyDict_Check(table.pointeur()) || PyDict_Size(table.pointeur()) != 0)
    throw std::runtime_error("la fenêtre n'a pas la table de fonctions attendue");
  if (PyObject_SetAttrString(fenetre.pointeur(), "_functions", nouvelle_table().pointeur()) < 0)
    interne::lever_erreur_courante();
  return fenetre;
}

void exposer(const Objet& fenetre, const Objet& fonction) {
  AvecGil gil;
  interne::verifie(PyObject_CallMethod(fenetre.pointeur(), "expose", "(O)", fonction.pointeur()));
}

void demarrer(std::function<void()> routine) {
  AvecGil gil;
  Objet webview = interne::importer("webview");
  Objet fonction =
      interpreteur::appelable([routine = std::move(routine)](const Objet&) { routine(); });
  Objet arguments = interne::verifie(PyTuple_Pack(1, fonction.pointeur()));
  Objet nommes = interne::verifie(PyDict_New());
  poser(nommes, "http_server", Py_True);
  Objet demarrer = interne::attribut(webview.pointeur(), "start");
  interne::verifie(PyObject_Call(demarrer.pointeur(), arguments.pointeur(), nommes.pointeur()));
}

}  // namespace hote::webview
