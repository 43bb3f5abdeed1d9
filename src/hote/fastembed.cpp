#include "hote/fastembed.hpp"

#include <cstring>
#include <stdexcept>

#include "hote/interne.hpp"

namespace hote::fastembed {

Objet classe() {
  AvecGil gil;
  Objet module = interne::importer("fastembed");
  return interne::attribut(module.pointeur(), "TextEmbedding");
}

Objet charger(const Objet& classe, std::string_view nom,
              const std::optional<std::filesystem::path>& dossier) {
  AvecGil gil;
  Objet texte = interne::texte_python(nom);
  Objet positionnels = interne::verifie(PyTuple_Pack(1, texte.pointeur()));
  Objet nommes = interne::verifie(PyDict_New());
  if (dossier) {
    Objet racine = interne::texte_python(dossier->string());
    if (PyDict_SetItemString(nommes.pointeur(), "cache_dir", racine.pointeur()) < 0)
      interne::lever_erreur_courante();
  }
  return interne::verifie(
      PyObject_Call(classe.pointeur(), positionnels.pointeur(), nommes.pointeur()));
}

Vecteurs plonger(const Objet& modele, const std::vector<std::string>& textes) {
  AvecGil gil;
  Objet liste = interne::verifie(PyList_New(static_cast<Py_ssize_t>(textes.size())));
  for (std::size_t i = 0; i < textes.size(); ++i)
    PyList_SET_ITEM(liste.pointeur(), static_cast<Py_ssize_t>(i),
                    interne::texte_python(textes[i]).lacher());
  Objet flux =
      interne::verifie(PyObject_CallMethod(modele.pointeur(), "embed", "O", liste.pointeur()));
  Objet lignes = interne::verifie(PySequence_List(flux.pointeur()));
  Vecteurs sortie;
  sortie.lignes = static_cast<std::size_t>(PyList_GET_SIZE(lignes.pointeur()));
  if (sortie.lignes != textes.size())
    throw std::runtime_error("le modèle de phrases n'a pas rendu un vecteur par texte");
  if (sortie.lignes == 0) return sortie;
  Objet np = interne::importer("numpy");
  Objet matrice = interne::verifie(
      PyObject_CallMethod(np.pointeur(), "ascontiguousarray", "Os", lignes.pointeur(), "float32"));
  Py_buffer vue;
  if (PyObject_GetBuffer(matrice.pointeur(), &vue, PyBUF_C_CONTIGUOUS | PyBUF_ND) < 0)
    interne::lever_erreur_courante();
  const bool deux_dimensions = vue.ndim == 2;
  if (deux_dimensions) {
    sortie.colonnes = static_cast<std::size_t>(vue.shape[1]);
    sortie.valeurs.resize(sortie.lignes * sortie.colonnes);
    std::memcpy(sortie.valeurs.data(), vue.buf, sortie.valeurs.size() * sizeof(float));
  }
  PyBuffer_Release(&vue);
  if (!deux_dimensions) throw std::runtime_error("vecteurs du modèle de phrases illisibles");
  return sortie;
}

}  // namespace hote::fastembed
