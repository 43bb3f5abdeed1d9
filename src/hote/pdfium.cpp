/*
 * Opens PDF documents through `pypdfium2`, counts their pages and renders a page as PNG bytes. A
 * process-wide lock, exposed as `Verrou`, lets callers serialise their use of the engine, while
 * the GIL is taken inside each `Document` method. Pages and bitmaps are closed explicitly at the
 * end of the rendering, and the document by its destructor.
 */
#include "hote/pdfium.hpp"

#include "hote/interne.hpp"
#include "socle/fichiers.hpp"

namespace hote::pdfium {
namespace {

// One mutex for the whole process, since pdfium isn't thread-safe. It is recursive so that a
// thread holding a `Verrou` can make another without blocking itself.
std::recursive_mutex& verrou_du_moteur() {
  static std::recursive_mutex verrou;
  return verrou;
}

/// `objet.close()`, keeping whatever exception is on its way.
void fermer(const Objet& objet) {
  // The closing often happens in a destructor, perhaps during a throw: a pending exception is kept
  // aside, and only a failure of `close` itself is cleared.
  interne::ExceptionGardee garde;
  Objet resultat = Objet::prendre(PyObject_CallMethod(objet.pointeur(), "close", nullptr));
  if (resultat.vide()) PyErr_Clear();
}

/// Closes a page or bitmap of pdfium when the call ends, however it ends.
class Fermeture {
 public:
  explicit Fermeture(Objet objet) : objet_(std::move(objet)) {}
  ~Fermeture() { fermer(objet_); }
  Fermeture(const Fermeture&) = delete;
  Fermeture& operator=(const Fermeture&) = delete;
  const Objet& objet() const { return objet_; }

 private:
  Objet objet_;
};

}  // namespace

// The mutex is bound unlocked, then waited for without the GIL. Waiting with the GIL held could
// deadlock: the thread that owns the mutex may need the GIL to finish its work and release it.
Verrou::Verrou() : verrou_(verrou_du_moteur(), std::defer_lock) {
  SansGil sans_gil;
  verrou_.lock();
}

Document::Document(const std::filesystem::path& chemin) {
  AvecGil gil;
  Objet module = interne::importer("pypdfium2");
  Objet texte = interne::texte_python(socle::texte_du_chemin(chemin));
  document_ = interne::verifie(
      PyObject_CallMethod(module.pointeur(), "PdfDocument", "(O)", texte.pointeur()));
}

Document::~Document() {
  AvecGil gil;
  fermer(document_);
  // Drops the reference while the GIL is still held; the member itself is destroyed only after
  // `gil` has gone.
  document_ = Objet();
}

std::size_t Document::pages() const {
  AvecGil gil;
  const Py_ssize_t nombre = PyObject_Length(document_.pointeur());
  if (nombre < 0) interne::lever_erreur_courante();
  return static_cast<std::size_t>(nombre);
}

std::string Document::rendre_png(std::size_t index, double echelle) const {
  AvecGil gil;
  // Declared before the bitmap and so destroyed after it: the Pillow image is released first, then
  // the bitmap is closed, then the page, all under the GIL.
  Fermeture page(interne::verifie(PyObject_CallMethod(document_.pointeur(), "get_page", "(n)",
                                                      static_cast<Py_ssize_t>(index))));
  Objet rendre = interne::attribut(page.objet().pointeur(), "render");
  Objet vide = interne::verifie(PyTuple_New(0));
  // Scale 1 is one pixel per PDF point (1/72 inch), so a page of 600 by 800 points at scale 2
  // gives 1200 by 1600 pixels.
  Objet nommes = interne::verifie(Py_BuildValue("{s:d}", "scale", echelle));
  Fermeture image(
      interne::verifie(PyObject_Call(rendre.pointeur(), vide.pointeur(), nommes.pointeur())));
  Objet pil = interne::verifie(PyObject_CallMethod(image.objet().pointeur(), "to_pil", nullptr));
  Objet io = interne::importer("io");
  Objet tampon = interne::verifie(PyObject_CallMethod(io.pointeur(), "BytesIO", nullptr));
  Objet sauve = interne::attribut(pil.pointeur(), "save");
  Objet positionnels = interne::verifie(PyTuple_Pack(1, tampon.pointeur()));
  // An in-memory buffer has no file name from which Pillow could infer the format.
  Objet format = interne::verifie(Py_BuildValue("{s:s}", "format", "PNG"));
  interne::verifie(PyObject_Call(sauve.pointeur(), positionnels.pointeur(), format.pointeur()));
  Objet octets = interne::verifie(PyObject_CallMethod(tampon.pointeur(), "getvalue", nullptr));
  char* donnees = nullptr;
  Py_ssize_t taille = 0;
  if (PyBytes_AsStringAndSize(octets.pointeur(), &donnees, &taille) < 0)
    interne::lever_erreur_courante();
  // `donnees` points into `octets`, hence the copy; the explicit length is needed because PNG data
  // contains zero bytes.
  return std::string(donnees, static_cast<std::size_t>(taille));
}

}  // namespace hote::pdfium
