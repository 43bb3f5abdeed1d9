#include "hote/windows.hpp"

#include "hote/interne.hpp"

namespace hote::windows {

namespace {

// Looked up at each call, so that a facility replaced in `sys.modules` is the one used.
Objet bibliotheque(const char* nom) {
  Objet ctypes = interne::importer("ctypes");
  Objet windll = interne::attribut(ctypes.pointeur(), "windll");
  return interne::attribut(windll.pointeur(), nom);
}

std::int64_t entier(const Objet& valeur) {
  const long long resultat = PyLong_AsLongLong(valeur.pointeur());
  if (resultat == -1 && PyErr_Occurred()) interne::lever_erreur_courante();
  return resultat;
}

int entier_court(PyObject* valeur) {
  const long resultat = PyLong_AsLong(valeur);
  if (resultat == -1 && PyErr_Occurred()) interne::lever_erreur_courante();
  return static_cast<int>(resultat);
}

}  // namespace

MutexCree creer_mutex(std::string_view nom) {
  AvecGil gil;
  Objet kernel32 = bibliotheque("kernel32");
  Objet creer = interne::attribut(kernel32.pointeur(), "CreateMutexW");
  Objet derniere = interne::attribut(kernel32.pointeur(), "GetLastError");
  Objet texte = interne::texte_python(nom);
  MutexCree resultat;
  resultat.poignee = interne::verifie(
      PyObject_CallFunction(creer.pointeur(), "OOO", Py_None, Py_False, texte.pointeur()));
  Objet code = interne::verifie(PyObject_CallNoArgs(derniere.pointeur()));
  resultat.derniere_erreur = entier(code);
  return resultat;
}

void initialiser_com() {
  AvecGil gil;
  Objet ole32 = bibliotheque("ole32");
  interne::verifie(PyObject_CallMethod(ole32.pointeur(), "CoInitializeEx", "Oi", Py_None, 0));
}

std::int64_t trouver_fenetre(std::string_view titre) {
  AvecGil gil;
  Objet user32 = bibliotheque("user32");
  Objet texte = interne::texte_python(titre);
  Objet fenetre = interne::verifie(
      PyObject_CallMethod(user32.pointeur(), "FindWindowW", "OO", Py_None, texte.pointeur()));
  if (fenetre.pointeur() == Py_None) return 0;
  return entier(fenetre);
}

bool est_iconique(std::int64_t fenetre) {
  AvecGil gil;
  Objet user32 = bibliotheque("user32");
  Objet reponse = interne::verifie(
      PyObject_CallMethod(user32.pointeur(), "IsIconic", "(L)", static_cast<long long>(fenetre)));
  const int vrai = PyObject_IsTrue(reponse.pointeur());
  if (vrai < 0) interne::lever_erreur_courante();
  return vrai == 1;
}

void montrer_fenetre(std::int64_t fenetre, int commande) {
  AvecGil gil;
  Objet user32 = bibliotheque("user32");
  interne::verifie(PyObject_CallMethod(user32.pointeur(), "ShowWindow", "Li",
                                       static_cast<long long>(fenetre), commande));
}

void mettre_au_premier_plan(std::int64_t fenetre) {
  AvecGil gil;
  Objet user32 = bibliotheque("user32");
  interne::verifie(PyObject_CallMethod(user32.pointeur(), "SetForegroundWindow", "(L)",
                                       static_cast<long long>(fenetre)));
}

std::int64_t metrique_systeme(int indice) {
  AvecGil gil;
  Objet user32 = bibliotheque("user32");
  return entier(
      interne::verifie(PyObject_CallMethod(user32.pointeur(), "GetSystemMetrics", "(i)", indice)));
}

RectangleDemande parametre_rectangle(unsigned action) {
  AvecGil gil;
  Objet ctypes = interne::importer("ctypes");
  Objet wintypes = interne::importer("ctypes.wintypes");
  Objet classe = interne::attribut(wintypes.pointeur(), "RECT");
  Objet rect = interne::verifie(PyObject_CallNoArgs(classe.pointeur()));
  Objet reference =
      interne::verifie(PyObject_CallMethod(ctypes.pointeur(), "byref", "(O)", rect.pointeur()));
  Objet user32 = bibliotheque("user32");
  Objet reussi = interne::verifie(PyObject_CallMethod(user32.pointeur(), "SystemParametersInfoW",
                                                      "IiOi", action, 0, reference.pointeur(), 0));
  RectangleDemande resultat;
  const int vrai = PyObject_IsTrue(reussi.pointeur());
  if (vrai < 0) interne::lever_erreur_courante();
  resultat.reussi = vrai != 0;
  auto bord = [&](const char* nom) {
    return entier_court(interne::attribut(rect.pointeur(), nom).pointeur());
  };
  resultat.rectangle = {bord("left"), bord("top"), bord("right"), bord("bottom")};
  return resultat;
}

void identifier_processus(std::string_view identifiant) {
  AvecGil gil;
  Objet shell32 = bibliotheque("shell32");
  Objet texte = interne::texte_python(identifiant);
  interne::verifie(PyObject_CallMethod(
      shell32.pointeur(), "SetCurrentProcessExplicitAppUserModelID", "(O)", texte.pointeur()));
}

void attribut_dwm(std::int64_t fenetre, int attribut, std::int32_t valeur) {
  AvecGil gil;
  Objet ctypes = interne::importer("ctypes");
  Objet type_entier = interne::attribut(ctypes.pointeur(), "c_int");
  Objet nombre = interne::verifie(PyObject_CallFunction(type_entier.pointeur(), "(i)", valeur));
  Objet reference =
      interne::verifie(PyObject_CallMethod(ctypes.pointeur(), "byref", "(O)", nombre.pointeur()));
  Objet taille = interne::verifie(
      PyObject_CallMethod(ctypes.pointeur(), "sizeof", "(O)", type_entier.pointeur()));
  Objet dwmapi = bibliotheque("dwmapi");
  interne::verifie(PyObject_CallMethod(dwmapi.pointeur(), "DwmSetWindowAttribute", "LiOO",
                                       static_cast<long long>(fenetre), attribut,
                                       reference.pointeur(), taille.pointeur()));
}

std::int64_t poignee_native(const Objet& fenetre) {
  AvecGil gil;
  Objet natif = interne::attribut(fenetre.pointeur(), "native");
  Objet poignee = interne::attribut(natif.pointeur(), "Handle");
  return entier(interne::verifie(PyObject_CallMethod(poignee.pointeur(), "ToInt64", nullptr)));
}

void ouvrir_avec_le_shell(std::string_view cible) {
  AvecGil gil;
  Objet os = interne::importer("os");
  Objet texte = interne::texte_python(cible);
  interne::verifie(PyObject_CallMethod(os.pointeur(), "startfile", "(O)", texte.pointeur()));
}

}  // namespace hote::windows
