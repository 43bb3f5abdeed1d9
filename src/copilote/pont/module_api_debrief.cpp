// The debrief of a past exchange on the Python class `Api`.
#include "copilote/orchestre/module_divuzeda.hpp"
#include "copilote/pont/module_api.hpp"

namespace copilote {

void lier_api_debrief(ClasseApi& classe) {
  const auto sans = nb::call_guard<nb::gil_scoped_release>();
  classe
      .def(
          "debrief",
          [](Api& a, const std::string& identifiant) {
            return hote::vers_python(sans_gil([&] { return a.debrief(identifiant); }));
          },
          nb::arg("identifiant"))
      .def(
          "refaire_debrief",
          [](Api& a, const std::string& identifiant, nb::handle mode) {
            // `mode` is a Python object, so it is read into JSON while the interpreter lock is
            // still held; the lambda below then sees only C++ values. Without `.none()` on the
            // argument, nanobind would refuse an explicit None, even though None is the default.
            const socle::Json json = hote::depuis_python(mode);
            return hote::vers_python(
                sans_gil([&] { return a.refaire_debrief(identifiant, json); }));
          },
          nb::arg("identifiant"), nb::arg("mode").none() = nb::none())
      .def(
          "cocher",
          [](Api& a, const std::string& identifiant, std::int64_t index, nb::handle fait) {
            // The page's value is passed on as JSON, not forced to a boolean here, so
            // `Api::cocher` decides what it means. Nothing is returned, and Python receives None.
            const socle::Json json = hote::depuis_python(fait);
            sans_gil([&] { a.cocher(identifiant, index, json); });
          },
          nb::arg("identifiant"), nb::arg("index"), nb::arg("fait").none())
      .def("ouvrir_debrief", &Api::ouvrir_debrief, nb::arg("identifiant"), sans);
}

}  // namespace copilote
