// Knowledge documents, answer packs and listening on the Python class `Api`.
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/vector.h>

#include "copilote/orchestre/module_divuzeda.hpp"
#include "copilote/pont/module_api.hpp"

namespace copilote {
namespace {

// Must be called with the interpreter lock held, since both branches produce a Python object. That
// is why the callers pass it the finished result of `sans_gil` and do not call it inside.
nb::object json_ou_rien(const std::optional<socle::Json>& valeur) {
  return valeur ? hote::vers_python(*valeur) : nb::none();
}

/// (name, bytes) pairs; anything else fails before a file is written.
std::vector<FichierCopie> fichiers_de(nb::handle fichiers) {
  // Names and contents are copied into C++ strings, so the list can be used once the interpreter
  // lock is released. One bad pair throws and drops the whole list, including the pairs already
  // read.
  std::vector<FichierCopie> copies;
  for (nb::handle paire : fichiers) {
    // The length alone does not prove a pair: the text "ab" also has length 2, but its second item
    // is the text "b", which the bytes check below refuses.
    if (nb::len(paire) != 2) throw nb::type_error("un fichier se donne comme (nom, contenu)");
    nb::object contenu = paire[1];
    if (!PyBytes_Check(contenu.ptr()))
      throw nb::type_error("le contenu d'un fichier se donne en octets");
    // The size comes from the bytes object and not from a search for a final zero, so a file that
    // contains zero bytes is copied whole.
    copies.emplace_back(nb::cast<std::string>(paire[0]),
                        std::string(PyBytes_AS_STRING(contenu.ptr()),
                                    static_cast<std::size_t>(PyBytes_GET_SIZE(contenu.ptr()))));
  }
  return copies;
}

}  // namespace

// `_copier`, `_ecrire_document` and `_packs` are absent from `PUBLIQUES`, so they get no catch-all
// form from `enregistrer_pont`: a call with unusable arguments ends in nanobind's own error, not
// in the French sentence.
void lier_api_documents(ClasseApi& classe) {
  const auto sans = nb::call_guard<nb::gil_scoped_release>();
  classe
      .def(
          "document",
          [](const Api& a, std::int64_t numero) {
            return hote::vers_python(sans_gil([&] { return a.document(numero); }));
          },
          nb::arg("numero"))
      .def(
          "ajouter_document",
          [](Api& a, const std::string& nom, const std::string& contenu_base64) {
            return hote::vers_python(
                sans_gil([&] { return a.ajouter_document(nom, contenu_base64); }));
          },
          nb::arg("nom"), nb::arg("contenu_base64"))
      .def("choisir_documents",
           [](Api& a) { return json_ou_rien(sans_gil([&] { return a.choisir_documents(); })); })
      .def(
          "_copier",
          [](Api& a, nb::handle fichiers) {
            // The Python list is read here, under the interpreter lock, and only the C++ copies go
            // into the part that runs without it.
            const std::vector<FichierCopie> copies = fichiers_de(fichiers);
            return hote::vers_python(sans_gil([&] { return a.copier(copies); }));
          },
          nb::arg("fichiers"))
      .def(
          "retirer_document",
          [](Api& a, std::int64_t numero) {
            return hote::vers_python(sans_gil([&] { return a.retirer_document(numero); }));
          },
          nb::arg("numero"))
      .def("remettre_documents",
           [](Api& a) { return json_ou_rien(sans_gil([&] { return a.remettre_documents(); })); })
      .def("_ecrire_document", &Api::ecrire_document, nb::arg("nom"), nb::arg("texte"), sans)
      .def("ouvrir", &Api::ouvrir, nb::arg("numero"), sans)
      .def("ouvrir_dossier", &Api::ouvrir_dossier, sans)
      .def("recharger",
           [](Api& a) { return hote::vers_python(sans_gil([&] { return a.recharger(); })); })
      .def(
          "ecoute",
          [](Api& a, nb::handle active) {
            // Python's own truth rule applies: None, 0 and an empty string switch listening off,
            // while the text "0" switches it on. An object may raise while it is tested; the
            // result is then -1, and `nb::python_error` carries that exception on to the caller.
            // Both steps need the interpreter lock, so they come before `sans_gil`.
            const int vrai = PyObject_IsTrue(active.ptr());
            if (vrai < 0) throw nb::python_error();
            return sans_gil([&] { return a.ecoute(vrai == 1); });
          },
          nb::arg("active").none())
      .def("packs",
           [](const Api& a) { return hote::vers_python(sans_gil([&] { return a.packs(); })); })
      .def(
          "ajouter_pack",
          [](Api& a, const std::string& fichier) {
            return hote::vers_python(sans_gil([&] { return a.ajouter_pack(fichier); }));
          },
          nb::arg("fichier"))
      .def("_packs", &Api::packs_du_mode, sans)
      .def("question_suivante", &Api::question_suivante, sans)
      .def("arreter_simulation", &Api::arreter_simulation, sans);
}

}  // namespace copilote
