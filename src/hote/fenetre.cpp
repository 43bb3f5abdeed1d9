#include "hote/fenetre.hpp"

#include <algorithm>

#include "hote/interne.hpp"

namespace hote {

namespace {

int entier(const Objet& valeur) {
  const long resultat = PyLong_AsLong(valeur.pointeur());
  if (resultat == -1 && PyErr_Occurred()) interne::lever_erreur_courante();
  return static_cast<int>(resultat);
}

}  // namespace

Fenetre::Fenetre(Objet fenetre) : fenetre_(std::move(fenetre)) {}

void Fenetre::evaluer_js(const std::string& script) const {
  // The toolkit's GTK side gives the web view the script's length in characters where bytes
  // are counted: a script with accents would lose its end. Trailing spaces, one per byte beyond
  // the first of each character, make up the difference and change nothing elsewhere.
  const auto suite = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  const auto manque = static_cast<std::size_t>(std::ranges::count_if(script, suite));
  AvecGil gil;
  Objet texte = interne::texte_python(script + std::string(manque, ' '));
  // Not `evaluate_js`: it keeps an entry for each call, for good, to hand a promise's result
  // to a callback; nothing is read back here, and the page's dispatcher catches its own errors.
  interne::verifie(PyObject_CallMethod(fenetre_.pointeur(), "run_js", "(O)", texte.pointeur()));
}

bool Fenetre::attendre_chargement(double secondes) const {
  AvecGil gil;
  Objet evenements = interne::attribut(fenetre_.pointeur(), "events");
  Objet charge = interne::attribut(evenements.pointeur(), "loaded");
  Objet venu = interne::verifie(PyObject_CallMethod(charge.pointeur(), "wait", "(d)", secondes));
  const int vrai = PyObject_IsTrue(venu.pointeur());
  if (vrai < 0) interne::lever_erreur_courante();
  return vrai == 1;
}

int Fenetre::largeur() const {
  AvecGil gil;
  return entier(interne::attribut(fenetre_.pointeur(), "width"));
}

int Fenetre::hauteur() const {
  AvecGil gil;
  return entier(interne::attribut(fenetre_.pointeur(), "height"));
}

void Fenetre::redimensionner(int largeur, int hauteur) const {
  AvecGil gil;
  interne::verifie(PyObject_CallMethod(fenetre_.pointeur(), "resize", "(ii)", largeur, hauteur));
}

void Fenetre::au_premier_plan(bool oui) const {
  AvecGil gil;
  if (PyObject_SetAttrString(fenetre_.pointeur(), "on_top", oui ? Py_True : Py_False) < 0)
    interne::lever_erreur_courante();
}

std::vector<std::filesystem::path> Fenetre::choisir_fichiers(
    const std::filesystem::path& dossier, bool plusieurs,
    const std::vector<std::string>& types) const {
  AvecGil gil;
  // The toolkit's code for an open dialog, read from the toolkit itself.
  Objet webview = interne::importer("webview");
  Objet genres = interne::attribut(webview.pointeur(), "FileDialog");
  Objet ouvrir = interne::attribut(genres.pointeur(), "OPEN");
  Objet filtres = interne::verifie(PyTuple_New(static_cast<Py_ssize_t>(types.size())));
  for (std::size_t i = 0; i < types.size(); ++i)
    PyTuple_SET_ITEM(filtres.pointeur(), static_cast<Py_ssize_t>(i),
                     interne::texte_python(types[i]).lacher());
  Objet arguments = interne::verifie(PyTuple_New(0));
  Objet nommes = interne::verifie(PyDict_New());
  const auto poser = [&](const char* nom, PyObject* valeur) {
    if (PyDict_SetItemString(nommes.pointeur(), nom, valeur) < 0) interne::lever_erreur_courante();
  };
  poser("dialog_type", ouvrir.pointeur());
  const std::u8string utf8 = dossier.u8string();
  Objet depart = interne::texte_python(std::string(utf8.begin(), utf8.end()));
  poser("directory", depart.pointeur());
  poser("allow_multiple", plusieurs ? Py_True : Py_False);
  poser("file_types", filtres.pointeur());
  Objet methode = interne::attribut(fenetre_.pointeur(), "create_file_dialog");
  Objet choix =
      interne::verifie(PyObject_Call(methode.pointeur(), arguments.pointeur(), nommes.pointeur()));
  std::vector<std::filesystem::path> chemins;
  if (choix.pointeur() == Py_None) return chemins;
  Objet suite = interne::verifie(PySequence_Fast(choix.pointeur(), "choix de fichiers"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(suite.pointeur());
  for (Py_ssize_t i = 0; i < n; ++i) {
    const std::string texte = interne::texte_cpp(PySequence_Fast_GET_ITEM(suite.pointeur(), i));
    chemins.emplace_back(std::u8string(texte.begin(), texte.end()));
  }
  return chemins;
}

}  // namespace hote
