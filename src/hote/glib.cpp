#include "hote/glib.hpp"

#include "hote/interne.hpp"

namespace hote::glib {

void nommer_programme(std::string_view nom) {
  AvecGil gil;
  Objet module = interne::importer("gi.repository.GLib");
  Objet texte = interne::texte_python(nom);
  interne::verifie(PyObject_CallMethod(module.pointeur(), "set_prgname", "(O)", texte.pointeur()));
  // GLib warns when the application name is set twice; the program name alone may have
  // given it already.
  Objet actuel =
      interne::verifie(PyObject_CallMethod(module.pointeur(), "get_application_name", nullptr));
  const int meme = PyObject_RichCompareBool(actuel.pointeur(), texte.pointeur(), Py_EQ);
  if (meme < 0) interne::lever_erreur_courante();
  if (meme == 0)
    interne::verifie(
        PyObject_CallMethod(module.pointeur(), "set_application_name", "(O)", texte.pointeur()));
}

}  // namespace hote::glib
