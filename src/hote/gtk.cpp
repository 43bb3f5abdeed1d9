/*
 * Drives GTK windows by calling the gi bindings through the interpreter, with the GIL taken in
 * each public function. A caller first gets the GTK window from fenetre_native, then hands it to
 * poser_icone or iconifiee. A Python call that fails surfaces as a C++ exception through
 * interne::verifie.
 */
#include "hote/gtk.hpp"

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote::gtk {

namespace {

Objet depot(const char* espace, const char* version) {
  Objet gi = interne::importer("gi");
  // The version has to be chosen before the namespace is first imported: gi settles on one version
  // at import and refuses another afterwards.
  interne::verifie(PyObject_CallMethod(gi.pointeur(), "require_version", "ss", espace, version));
  return interne::importer((std::string("gi.repository.") + espace).c_str());
}

}  // namespace

std::optional<Objet> fenetre_native(const Objet& fenetre) {
  AvecGil gil;
  Objet natif = interne::attribut(fenetre.pointeur(), "native");
  if (natif.pointeur() == Py_None) return std::nullopt;
  return natif;
}

void poser_icone(const Objet& natif, const std::filesystem::path& image) {
  AvecGil gil;
  Objet pixbuf = depot("GdkPixbuf", "2.0");
  Objet classe = interne::attribut(pixbuf.pointeur(), "Pixbuf");
  Objet chemin = interne::texte_python(socle::texte_du_chemin(image));
  Objet icone = interne::verifie(
      PyObject_CallMethod(classe.pointeur(), "new_from_file", "(O)", chemin.pointeur()));
  Objet glib = interne::importer("gi.repository.GLib");
  Objet contexte = interne::verifie(PyObject_CallMethod(
      interne::attribut(glib.pointeur(), "MainContext").pointeur(), "default", nullptr));
  Objet priorite = interne::attribut(glib.pointeur(), "PRIORITY_DEFAULT");
  // `set_icon` returns nothing, so that the context runs it once.
  Objet poser = interne::attribut(natif.pointeur(), "set_icon");
  // The icon goes along as user data, so the context ends up calling set_icon(icone).
  interne::verifie(PyObject_CallMethod(contexte.pointeur(), "invoke_full", "(OOO)",
                                       priorite.pointeur(), poser.pointeur(), icone.pointeur()));
}

bool iconifiee(const Objet& natif) {
  AvecGil gil;
  Objet fenetre = interne::verifie(PyObject_CallMethod(natif.pointeur(), "get_window", nullptr));
  if (fenetre.pointeur() == Py_None) return false;
  Objet etat = interne::verifie(PyObject_CallMethod(fenetre.pointeur(), "get_state", nullptr));
  Objet gdk = depot("Gdk", "3.0");
  Objet etats = interne::attribut(gdk.pointeur(), "WindowState");
  Objet iconifie = interne::attribut(etats.pointeur(), "ICONIFIED");
  // The state is a set of flags, so it is masked, not compared: iconified and maximised is 2 | 4 =
  // 6, and 6 & 2 = 2 is true; maximised alone gives 4 & 2 = 0, false.
  Objet commun = interne::verifie(PyNumber_And(etat.pointeur(), iconifie.pointeur()));
  const int vrai = PyObject_IsTrue(commun.pointeur());
  if (vrai < 0) interne::lever_erreur_courante();
  return vrai == 1;
}

}  // namespace hote::gtk
