/*
 * Binds the usage functions to Python. Python arguments are read and converted while the GIL is
 * held, then it is released for the calls that queue, post or wait. A value that JSON cannot hold
 * becomes a null with a reason beside it: for an event the reason travels into the queue, for
 * feedback it ends the call with false. The module also lets tests replace the publisher's values
 * and drive the clock, and it registers the stop that runs at exit.
 */
#include <nanobind/stl/optional.h>

#include <vector>

#include "beta/evenement.hpp"
#include "beta/module.hpp"
#include "beta/usage.hpp"
#include "socle/editeur.hpp"
#include "socle/horloge.hpp"

namespace beta {
namespace {

// The interpreter's json refuses a structure that contains itself, or one nested past its
// recursion limit; the conversion would not end on the first, nor survive the second.
constexpr std::size_t PROFONDEUR_MAX = 900;

// Depth-first walk in which `chemin` holds the containers open between the root and this value.
// Only a container met inside itself counts as circular: in [a, a] the list `a` is visited twice
// and passes. Values other than dicts, lists and tuples are leaves.
bool structure_finie(nb::handle valeur, std::vector<PyObject*>& chemin) {
  const bool dictionnaire = PyDict_Check(valeur.ptr());
  if (!dictionnaire && !PyList_Check(valeur.ptr()) && !PyTuple_Check(valeur.ptr())) return true;
  // Tested before the push, so 900 nested lists pass and the 901st is refused.
  if (chemin.size() >= PROFONDEUR_MAX) return false;
  for (PyObject* parent : chemin)
    if (parent == valeur.ptr()) return false;
  chemin.push_back(valeur.ptr());
  bool finie = true;
  if (dictionnaire) {
    for (auto [cle, element] : nb::borrow<nb::dict>(valeur))
      if (!(finie = structure_finie(element, chemin))) break;
  } else {
    for (nb::handle element : valeur)
      if (!(finie = structure_finie(element, chemin))) break;
  }
  // Taken off on failure as well as success. Without this, a value shared by two siblings would
  // look like its own parent.
  chemin.pop_back();
  return finie;
}

struct Valeur {
  socle::Json json;
  std::string illisible;
};

// Never raises: what JSON cannot hold is kept as a reason, and its batch fails when posted.
Valeur convertir(nb::handle valeur) {
  std::vector<PyObject*> chemin;
  // This must come before the conversion, which would recurse without end on a circular value.
  if (!structure_finie(valeur, chemin))
    return {nullptr, "une structure circulaire ou trop profonde ne s'écrit pas en JSON"};
  try {
    return {hote::depuis_python(valeur), {}};
  } catch (const nb::python_error&) {
    // nb::python_error derives from std::exception, so it has to be caught first to get this fixed
    // sentence instead of its own text.
    return {nullptr, "une valeur ne s'écrit pas ici en JSON"};
  } catch (const std::exception& e) {
    return {nullptr, e.what()};
  }
}

// "function:line" of the innermost entry of the failure's trace; empty without one.
std::string fonction_levee(nb::handle erreur) {
  try {
    nb::object trace = nb::getattr(erreur, "__traceback__", nb::none());
    if (trace.is_none() || !nb::hasattr(trace, "tb_next")) return {};
    // A Python trace begins at the frame that caught the exception and ends at the one that raised
    // it, so the last link is the one wanted.
    for (nb::object suivant = trace.attr("tb_next"); !suivant.is_none();
         suivant = suivant.attr("tb_next"))
      trace = suivant;
    const auto nom = nb::cast<std::string>(trace.attr("tb_frame").attr("f_code").attr("co_name"));
    nb::object numero = trace.attr("tb_lineno");
    // PyObject_Str returns a new reference, which nb::steal takes over below. On null a Python
    // error is pending and must be cleared, since this function reports failure only by an empty
    // text.
    PyObject* ligne = PyObject_Str(numero.ptr());
    if (ligne == nullptr) {
      PyErr_Clear();
      return {};
    }
    return nom + ":" + nb::cast<std::string>(nb::steal(ligne));
  } catch (const std::exception&) {
    return {};
  }
}

std::string nom_du_type(nb::handle erreur) {
  try {
    // Reads the class of the object and never its message: a ValueError gives "ValueError".
    return nb::cast<std::string>(
        nb::handle(reinterpret_cast<PyObject*>(Py_TYPE(erreur.ptr()))).attr("__name__"));
  } catch (const std::exception&) {
    return {};
  }
}

// Python's own truth test, so 1 or a non-empty list counts as true. It may run a `__bool__`
// written in Python: the GIL must be held, and what that method raises goes on to the caller.
bool vrai(nb::handle valeur) {
  const int resultat = PyObject_IsTrue(valeur.ptr());
  if (resultat < 0) throw nb::python_error();
  return resultat == 1;
}

// A wait longer than this is a wait without end; the clock could not count past it.
constexpr double SECONDES_MAX = 1e8;

socle::Duree secondes(double valeur) {
  // Written as a negation so that NaN, which compares false with everything, gives zero too, as 0
  // and -3 do. Infinity falls to the cap below.
  if (!(valeur > 0)) return socle::Duree::zero();
  if (valeur > SECONDES_MAX) valeur = SECONDES_MAX;
  return std::chrono::round<socle::Duree>(std::chrono::duration<double>(valeur));
}

// Tests replace the publisher's values through `_editeur`, and read them back here.
nb::object valeur_editeur(const std::string& nom) {
  const auto editeur = socle::editeur();
  if (nom == "HOTE") return nb::str(editeur.hote.c_str());
  if (nom == "CLE_PROJET") return nb::str(editeur.cle_projet.c_str());
  // It has to be an AttributeError: hasattr, and getattr with a default, take no other exception
  // for a missing name.
  throw nb::attribute_error(("module 'beta' has no attribute '" + nom + "'").c_str());
}

void remplacer_editeur(nb::kwargs valeurs) {
  // The changes are made on a copy that is installed after the last keyword, so a wrong name or
  // type leaves the current values untouched. Whether events are on is not worked out again here:
  // a new project key counts from the next `activer` or `demarrer`.
  auto editeur = socle::editeur();
  for (auto [cle, valeur] : valeurs) {
    const auto nom = nb::cast<std::string>(cle);
    std::string* cible = nom == "site"           ? &editeur.site
                         : nom == "hote"         ? &editeur.hote
                         : nom == "cle_projet"   ? &editeur.cle_projet
                         : nom == "cle_publique" ? &editeur.cle_publique
                         : nom == "lien_avis"    ? &editeur.lien_avis
                                                 : nullptr;
    if (cible == nullptr)
      throw nb::type_error(("_editeur() : valeur inconnue « " + nom + " »").c_str());
    if (!PyUnicode_Check(valeur.ptr()))
      throw nb::type_error(("_editeur() : « " + nom + " » doit être un texte").c_str());
    *cible = nb::cast<std::string>(valeur);
  }
  socle::remplacer_editeur(std::move(editeur));
}

nb::dict etat_python() {
  EtatUsage etat;
  {
    // The locks are taken without the GIL, and the GIL is back at the end of this block, before
    // any Python object is built.
    nb::gil_scoped_release sans_gil;
    etat = beta::etat();
  }
  nb::dict resultat;
  resultat["actif"] = etat.actif;
  resultat["id"] = etat.identifiant ? nb::object(nb::str(etat.identifiant->c_str())) : nb::none();
  resultat["communes"] = hote::vers_python(etat.communes);
  resultat["fil"] = etat.expediteur;
  resultat["en_file"] = etat.en_file;
  resultat["en_lot"] = etat.en_lot;
  resultat["envois"] = etat.envois;
  return resultat;
}

}  // namespace

void enregistrer_usage(nb::module_& module) {
  using garde_gil = nb::call_guard<nb::gil_scoped_release>;

  module.def("nouvel_identifiant", &nouvel_identifiant);

  module.def(
      "demarrer",
      [](std::optional<std::string> identifiant, nb::handle actif, const std::string& version) {
        // Read before the release below, because the truth test may run Python code.
        const bool permis = vrai(actif);
        nb::gil_scoped_release sans_gil;
        demarrer(std::move(identifiant), permis, version);
      },
      nb::arg("identifiant").none(), nb::arg("actif"), nb::arg("version"));

  module.def(
      "activer",
      [](nb::handle actif) {
        const bool permis = vrai(actif);
        nb::gil_scoped_release sans_gil;
        activer(permis);
      },
      nb::arg("actif"));

  module.def(
      "noter",
      [](const std::string& nom, nb::kwargs proprietes) {
        // Spares the conversion while events are off; `noter` tests again for itself.
        if (!actif()) return;
        socle::Json valeurs = socle::Json::object();
        std::string illisible;
        for (auto [cle, valeur] : proprietes) {
          Valeur convertie = convertir(valeur);
          valeurs[nb::cast<std::string>(cle)] = std::move(convertie.json);
          // The first reason is kept. The event is still queued, with null for the value, and
          // `corps_du_lot` throws when it meets the reason.
          if (illisible.empty()) illisible = std::move(convertie.illisible);
        }
        nb::gil_scoped_release sans_gil;
        noter(nom, valeurs, std::move(illisible));
      },
      nb::arg("nom"), nb::arg("proprietes"));

  module.def(
      "noter_erreur",
      [](const std::string& lieu, nb::handle erreur) {
        // Both texts are copied into C++ strings while the GIL is held, so nothing below touches
        // the exception.
        const std::string type = nom_du_type(erreur);
        const std::string fonction = fonction_levee(erreur);
        nb::gil_scoped_release sans_gil;
        noter_erreur(lieu, type, fonction);
      },
      nb::arg("lieu"), nb::arg("erreur"));

  // The argument is a plain double, so the guard can release the GIL around the whole call; the
  // functions that receive Python objects release it in their bodies.
  module.def(
      "vider", [](double delai) { vider(secondes(delai)); }, nb::arg("delai") = 2.0, garde_gil());

  module.def(
      "envoyer_avis",
      [](nb::handle note, const std::string& texte, const std::string& contact) {
        Valeur convertie = convertir(note);
        // A note that JSON cannot hold fails its post before any byte leaves.
        if (!convertie.illisible.empty()) return false;
        nb::gil_scoped_release sans_gil;
        return envoyer_avis(convertie.json, texte, contact);
      },
      nb::arg("note").none(), nb::arg("texte"), nb::arg("contact"));

  // Python calls a module's `__getattr__` only when the ordinary lookup fails, so the functions
  // defined here never pass through it.
  module.def("__getattr__", &valeur_editeur, nb::arg("nom"));

  // Test hooks.
  module.def("_editeur", &remplacer_editeur, nb::arg("valeurs"));
  module.def("_etat", &etat_python);
  module.def("_horloge_simulee", [] { socle::Horloge::simuler(); });
  module.def("_horloge_reelle", [] { socle::Horloge::reelle(); });
  // A negative duration becomes zero in `secondes`, so this cannot turn the clock back.
  module.def(
      "_avancer", [](double duree) { socle::Horloge::avancer(secondes(duree)); },
      nb::arg("secondes"));

  hote::a_la_sortie(module, [] { arreter(); });
}

}  // namespace beta
