// Exchange journals read back, summarised and debriefed.
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/pair.h>
#include <nanobind/stl/vector.h>

#include "copilote/journal/debrief.hpp"
#include "copilote/journal/ecriture.hpp"
#include "copilote/journal/enrichissement.hpp"
#include "copilote/journal/lecture.hpp"
#include "copilote/journal/noms.hpp"
#include "copilote/journal/points.hpp"
#include "copilote/journal/rapport.hpp"
#include "copilote/journal/resume.hpp"
#include "copilote/journal/valeurs.hpp"
#include "copilote/module.hpp"
#include "socle/horloge.hpp"

namespace copilote {
namespace {

// Bounds the recursion of valeur, which a list holding itself would otherwise keep going until the
// stack ran out.
constexpr int PROFONDEUR_MAX = 200;

/// A value as the records hold it. What JSON cannot hold (a set, a date, any other object)
/// arrives as its `str`, so that an odd value never stops a debrief. A value nested deeper than
/// any debrief is refused, a value that holds itself among them.
socle::Json valeur(nb::handle objet, int profondeur = 0) {
  // The outermost value has depth 0, so values at depth 200 still pass and one at 201 raises
  // ValueError in Python.
  if (profondeur > PROFONDEUR_MAX)
    throw nb::value_error("Valeur trop imbriquée pour un compte rendu (ou qui se contient).");
  if (PyDict_Check(objet.ptr())) {
    socle::Json sortie = socle::Json::object();
    // JSON keys are text, so any other key is replaced by its str. Keys 1 and "1" therefore fall
    // on the same member, and the later one overwrites the earlier.
    for (auto [cle, element] : nb::borrow<nb::dict>(objet))
      sortie[nb::cast<std::string>(PyUnicode_Check(cle.ptr()) ? nb::borrow<nb::str>(cle)
                                                              : nb::str(cle))] =
          valeur(element, profondeur + 1);
    return sortie;
  }
  // Tuples become arrays just as lists do, so the difference between them is lost.
  if (PyList_Check(objet.ptr()) || PyTuple_Check(objet.ptr())) {
    socle::Json sortie = socle::Json::array();
    for (nb::handle element : objet) sortie.push_back(valeur(element, profondeur + 1));
    return sortie;
  }
  // Scalars that JSON can hold go through the host conversion; whatever is left falls to the str
  // below.
  if (objet.is_none() || PyBool_Check(objet.ptr()) || PyLong_Check(objet.ptr()) ||
      PyFloat_Check(objet.ptr()) || PyUnicode_Check(objet.ptr()))
    return hote::depuis_python(objet);
  return nb::cast<std::string>(nb::str(objet));
}

// Elements that are not text are turned into text rather than refused.
std::vector<std::string> textes(const socle::Json& liste) {
  std::vector<std::string> sortie;
  for (const socle::Json& element : liste_de(liste)) sortie.push_back(texte_de_valeur(element));
  return sortie;
}

// Copies the Python records into C++ values, so it must run while the GIL is held. An entry that
// is not a dict, or has no "question" key, stops the whole conversion with std::invalid_argument,
// which nanobind raises as ValueError. Keywords are not required.
std::vector<FicheDeReference> fiches_de(nb::handle entrees) {
  std::vector<FicheDeReference> fiches;
  for (nb::handle entree : entrees) {
    const socle::Json fiche = valeur(entree);
    if (!fiche.is_object() || !fiche.contains("question"))
      throw std::invalid_argument("Une fiche préparée n'a pas de question.");
    fiches.push_back({texte_de_valeur(fiche["question"]), textes(champ_de(fiche, "mots_cles"))});
  }
  return fiches;
}

}  // namespace

// Binds the journal functions to Python. The shared pattern is that arguments are converted under
// the GIL, disk work runs without it, and Python results are built once it is held again. Code
// placed where the GIL is released must therefore touch no Python object.
void enregistrer_journal(nb::module_& module) {
  module.def("nouveau_journal", [] {
    nb::gil_scoped_release sans_gil;
    // Nothing is created here: a name counts as taken only once a file exists at its path. The
    // error_code form makes a failed check answer "free" instead of throwing.
    return copilote::nouveau_journal(socle::Horloge::date(), [](const std::filesystem::path& p) {
      std::error_code erreur;
      return std::filesystem::exists(p, erreur);
    });
  });
  // An identifier of the wrong form raises ValueError with that identifier as its message.
  module.def(
      "fichier_echange",
      [](const std::string& identifiant) { return copilote::fichier_echange(identifiant); },
      nb::arg("identifiant"));
  module.def(
      "fichier_debrief",
      [](const std::filesystem::path& journal) { return copilote::fichier_debrief(journal); },
      nb::arg("journal"));
  // The call guard releases the GIL for the body only; the arguments are already converted by
  // then, and the result is converted after it is taken back.
  module.def(
      "mode_du_journal",
      [](const std::filesystem::path& journal) { return copilote::mode_du_journal(journal); },
      nb::arg("journal"), nb::call_guard<nb::gil_scoped_release>());
  module.def(
      "changer_mode_du_journal",
      [](const std::filesystem::path& journal, const std::string& mode) {
        copilote::changer_mode_du_journal(journal, mode);
      },
      nb::arg("journal"), nb::arg("mode"), nb::call_guard<nb::gil_scoped_release>());
  // One line appended as the exchange's writer appends it, after the header of a new journal.
  module.def(
      "_ajouter_au_journal",
      [](const std::filesystem::path& journal, const std::string& ligne, const std::string& libelle,
         const std::string& mode) {
        // The local date is taken at the moment of the call, not from the journal's name.
        ajouter_au_journal(journal, ligne, libelle, mode,
                           socle::date_locale(socle::Horloge::date()));
      },
      nb::arg("journal"), nb::arg("ligne"), nb::arg("libelle"), nb::arg("mode"),
      nb::call_guard<nb::gil_scoped_release>());

  module.def(
      "lire_journal",
      [](const std::filesystem::path& fichier) {
        // Declared outside the inner block so that the entries outlive it: they are read without
        // the GIL, then turned into Python objects with it. The functions below that return a
        // debrief or a summary follow the same steps.
        std::vector<EntreeJournal> entrees;
        {
          nb::gil_scoped_release sans_gil;
          entrees = copilote::lire_journal(fichier);
        }
        // From here the GIL is held again, which building the list requires.
        nb::list liste;
        for (const EntreeJournal& entree : entrees)
          liste.append(hote::vers_python(entree_en_json(entree)));
        return liste;
      },
      nb::arg("fichier"));
  // Python receives a tuple of two texts, the lines said and then the lines shown.
  module.def(
      "separer_journal", [](const std::string& texte) { return copilote::separer_journal(texte); },
      nb::arg("texte"));
  module.def(
      "notes_du_journal",
      [](const std::string& texte) { return copilote::notes_du_journal(texte); }, nb::arg("texte"));
  // None stands for a debrief that does not exist or is not JSON; a read failure is raised
  // instead.
  module.def(
      "lire_debrief",
      [](const std::filesystem::path& journal) -> nb::object {
        std::optional<socle::Json> debrief;
        {
          nb::gil_scoped_release sans_gil;
          debrief = copilote::lire_debrief(journal);
        }
        return debrief ? hote::vers_python(*debrief) : nb::none();
      },
      nb::arg("journal"));
  module.def(
      "resume_echange",
      [](const std::filesystem::path& fichier) -> nb::object {
        std::optional<ResumeEchange> resume;
        {
          nb::gil_scoped_release sans_gil;
          // Today's local date is passed in because the day label depends on it ("Aujourd'hui",
          // "Hier"). The result is None when the file's name is not an identifier with a real date
          // and time.
          resume = copilote::resume_echange(fichier, socle::date_locale(socle::Horloge::date()));
        }
        return resume ? hote::vers_python(resume_en_json(*resume)) : nb::none();
      },
      nb::arg("fichier"));

  // nanobind refuses None for an argument unless it is marked none(); here None is accepted and
  // converted like any other value.
  module.def(
      "notes_enrichies",
      [](nb::handle notes, nb::handle proposees) {
        return hote::vers_python(copilote::notes_enrichies(valeur(notes), valeur(proposees)));
      },
      nb::arg("notes").none(), nb::arg("proposees").none());
  module.def(
      "debrief_en_markdown",
      [](nb::handle d, nb::handle resume) {
        return copilote::debrief_en_markdown(valeur(d), valeur(resume));
      },
      nb::arg("d").none(), nb::arg("resume").none());
  module.def(
      "debrief_local",
      [](const std::filesystem::path& journal, nb::handle entrees_fiches,
         std::optional<std::string> panne, std::optional<std::string> mode) {
        // The records are copied before the GIL is released, since the debrief below may only work
        // on C++ values.
        const std::vector<FicheDeReference> fiches = fiches_de(entrees_fiches);
        socle::Json record;
        {
          nb::gil_scoped_release sans_gil;
          record = copilote::debrief_local(journal, fiches, panne, mode);
        }
        return hote::vers_python(record);
      },
      nb::arg("journal"), nb::arg("entrees_fiches") = nb::tuple(), nb::arg("panne") = nb::none(),
      nb::arg("mode") = nb::none());

  module.def(
      "points_de_reponse",
      [](const std::string& reponse, nb::handle mots_cles) {
        // When `mots_cles` is left out, None converts to an empty list, and the points then come
        // from the sentences of the answer.
        return copilote::points_de_reponse(reponse, textes(valeur(mots_cles)));
      },
      nb::arg("reponse"), nb::arg("mots_cles").none() = nb::none());
  module.def(
      "point_repris",
      [](const std::string& point, const std::string& dit) {
        return copilote::point_repris(point, dit);
      },
      nb::arg("point"), nb::arg("dit"));
  // nanobind does not see C++ default arguments, so 60 is repeated here and must stay equal to the
  // default in points.hpp.
  module.def(
      "court", [](const std::string& texte, std::int64_t n) { return copilote::court(texte, n); },
      nb::arg("texte"), nb::arg("n") = 60);
}

}  // namespace copilote
