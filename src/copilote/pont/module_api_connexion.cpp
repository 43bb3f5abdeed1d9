// The AI engine connection, outside links and the end of an exchange on the Python class `Api`.
#include <nanobind/stl/optional.h>

#include "copilote/orchestre/module_divuzeda.hpp"
#include "copilote/pont/module_api.hpp"

namespace copilote {

void lier_api_connexion(ClasseApi& classe) {
  // The guard releases the interpreter lock only while the bound method runs: nanobind converts
  // the arguments before it and the result after it. It therefore suits the methods bound
  // directly, but not the lambdas below, which call `hote::vers_python` themselves and need the
  // lock back for that.
  const auto sans = nb::call_guard<nb::gil_scoped_release>();

  classe
      .def("connexion",
           [](const Api& a) { return hote::vers_python(sans_gil([&] { return a.connexion(); })); })
      .def("installer_claude_code", &Api::installer_claude_code, sans)
      .def("connecter_claude_code", &Api::connecter_claude_code, sans)
      .def(
          "utiliser",
          [](Api& a, const std::string& moteur) {
            // Capturing by reference is enough: the string belongs to the converted arguments of
            // this call, which outlive the lambda.
            return hote::vers_python(sans_gil([&] { return a.utiliser(moteur); }));
          },
          nb::arg("moteur"))
      .def(
          "cle_api",
          [](Api& a, const std::string& cle) {
            return hote::vers_python(sans_gil([&] { return a.cle_api(cle); }));
          },
          nb::arg("cle"))
      .def(
          "lister_modeles",
          [](const Api& a, const std::string& url, const std::string& cle) {
            return hote::vers_python(sans_gil([&] { return a.lister_modeles(url, cle); }));
          },
          nb::arg("url"), nb::arg("cle"))
      .def(
          "configurer_compatible",
          [](Api& a, const std::string& fournisseur, const std::string& url, const std::string& cle,
             const std::string& modele) {
            // All four arguments are strings, so a swapped pair would convert without complaint.
            // The lambda's parameters, the `nb::arg` names and this call must keep the same order.
            return hote::vers_python(
                sans_gil([&] { return a.configurer_compatible(fournisseur, url, cle, modele); }));
          },
          nb::arg("fournisseur"), nb::arg("url"), nb::arg("cle"), nb::arg("modele"))
      .def("ouvrir_lien", &Api::ouvrir_lien, nb::arg("lien"), sans)
      .def("terminer", &Api::terminer, sans)
      .def("nouvel_echange", &Api::nouvel_echange, sans);
}

}  // namespace copilote
