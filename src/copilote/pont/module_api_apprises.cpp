// The learned answers on the Python class `Api`.
#include "copilote/orchestre/module_divuzeda.hpp"
#include "copilote/pont/module_api.hpp"

namespace copilote {

// The calls on `Api` run inside `sans_gil`, and `hote::vers_python` turns each result into a
// Python object only afterwards, because building one needs the interpreter lock. By then the
// arguments are C++ strings, so the part without the lock touches no Python object.
void lier_api_apprises(ClasseApi& classe) {
  classe
      .def("a_valider",
           [](const Api& a) { return hote::vers_python(sans_gil([&] { return a.a_valider(); })); })
      .def(
          "valider",
          [](Api& a, const std::string& identifiant, const std::string& question,
             const std::string& reponse) {
            return hote::vers_python(
                sans_gil([&] { return a.valider(identifiant, question, reponse); }));
          },
          nb::arg("identifiant"), nb::arg("question"), nb::arg("reponse"))
      .def(
          "ignorer",
          [](Api& a, const std::string& identifiant) {
            return hote::vers_python(sans_gil([&] { return a.ignorer(identifiant); }));
          },
          nb::arg("identifiant"));
}

}  // namespace copilote
