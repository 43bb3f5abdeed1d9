#include "hote/dotnet.hpp"

#include "hote/interne.hpp"

namespace hote::dotnet {

void poser_icone(const Objet& fenetre, std::string_view fichier) {
  AvecGil gil;
  Objet action = interne::attribut(interne::importer("System").pointeur(), "Action");
  Objet classe_icone = interne::attribut(interne::importer("System.Drawing").pointeur(), "Icon");
  Objet natif = interne::attribut(fenetre.pointeur(), "native");
  Objet chemin = interne::texte_python(fichier);
  Objet icone = interne::verifie(PyObject_CallOneArg(classe_icone.pointeur(), chemin.pointeur()));
  // The body is setattr(natif, "Icon", icone): the form takes its icon on its own thread.
  Objet corps = interne::verifie(PyObject_CallMethod(
      interne::importer("functools").pointeur(), "partial", "(OOsO)",
      interne::attribut(interne::importer("builtins").pointeur(), "setattr").pointeur(),
      natif.pointeur(), "Icon", icone.pointeur()));
  Objet delegue = interne::verifie(PyObject_CallOneArg(action.pointeur(), corps.pointeur()));
  interne::verifie(PyObject_CallMethod(natif.pointeur(), "Invoke", "(O)", delegue.pointeur()));
}

}  // namespace hote::dotnet
