// The debrief of an exchange on the Python class `Divuzeda`.
#include <nanobind/stl/filesystem.h>

#include "copilote/orchestre/module_divuzeda.hpp"

namespace copilote {

void lier_debrief(ClasseDivuzeda& classe) {
  classe
      .def("lancer_debrief", &Divuzeda::lancer_debrief, nb::arg("journal_fichier"),
           nb::call_guard<nb::gil_scoped_release>())
      .def_prop_ro(
          "debriefs_en_cours",
          [](Divuzeda& d) {
            nb::set ensemble;
            for (const std::string& id : sans_gil([&] { return d.debriefs().identifiants(); }))
              ensemble.add(nb::str(id.data(), id.size()));
            return ensemble;
          })
      // The record is completed in place, as the caller holds it.
      .def(
          "_enregistrer_debrief",
          [](Divuzeda& d, const std::filesystem::path& journal, nb::dict record, double depart) {
            socle::Json json = hote::depuis_python(record);
            sans_gil([&] { d.enregistrer_debrief(journal, json, depart); });
            for (const char* cle : {"genere_le", "notes"})
              record[cle] = hote::vers_python(json[cle]);
          },
          nb::arg("journal_fichier"), nb::arg("d"), nb::arg("depart"));
}

}  // namespace copilote
