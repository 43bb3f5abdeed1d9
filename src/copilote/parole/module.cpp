// The face of speech capture and transcription: the workers, the shared models and the
// constants that the capture and the entry point read.
#include <nanobind/stl/function.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/vector.h>

#include "copilote/chemins.hpp"
#include "copilote/module.hpp"
#include "copilote/parole/arret.hpp"
#include "copilote/parole/ecoute.hpp"
#include "copilote/parole/micros.hpp"
#include "copilote/parole/modeles.hpp"
#include "copilote/parole/module_travail.hpp"
#include "copilote/parole/transcription.hpp"
#include "hote/numpy.hpp"
#include "hote/sounddevice.hpp"
#include "hote/trace.hpp"

#include <memory>
#include <utility>

namespace copilote {
namespace {

using parole::Transcription;

// Bytes that aren't valid UTF-8 become U+FFFD instead of raising, so a damaged transcript still
// reaches Python. Needs the GIL.
nb::str texte_python(std::string_view texte) {
  return nb::steal<nb::str>(
      PyUnicode_DecodeUTF8(texte.data(), static_cast<Py_ssize_t>(texte.size()), "replace"));
}

// A Python failure raised in a callback goes on through C++ as itself.
[[noreturn]] void relancer(nb::python_error& erreur) {
  // The GIL must be held, for the class name and message are read from live Python objects. The
  // class name travels as text because C++ code tells failures apart by it, as parakeet_partage
  // does for a missing model file.
  hote::Objet exception = hote::depuis_python_objet(erreur.value());
  std::string classe = nb::cast<std::string>(nb::handle(erreur.type()).attr("__name__"));
  std::string message = nb::cast<std::string>(nb::str(erreur.value()));
  throw hote::ErreurPython(std::move(exception), std::move(classe), std::move(message));
}

// None gives an empty function. Otherwise the returned function owns its reference and takes the
// GIL itself, since it is called with the GIL released or from the progress thread. It serves a
// call that ends; a long-lived worker goes through the overload below, whose references the
// collector can see.
Transcription::Rappel rappel_de(nb::handle fonction) {
  if (fonction.is_none()) return {};
  hote::Objet objet = hote::depuis_python_objet(fonction);
  return [objet](const std::string& texte) {
    nb::gil_scoped_acquire gil;
    try {
      nb::handle(objet.pointeur())(texte_python(texte));
    } catch (nb::python_error& erreur) {
      relancer(erreur);
    }
  };
}

using parole::echantillons_python;

// The module's own names, read at each request, so that a caller may replace them.
parole::Emplacement emplacement_du_module() {
  // Taken here because requests arrive with the GIL released, and whisper_partage and
  // parakeet_partage call this while holding the lock on the models. The order is therefore models
  // first, GIL second: a thread that waited for the models with the GIL in hand would block for
  // ever.
  nb::gil_scoped_acquire gil;
  nb::module_ copilote = nb::module_::import_("copilote");
  parole::Emplacement e;
  e.emballe = PyObject_IsTrue(nb::object(copilote.attr("EMBALLE")).ptr()) == 1;
  // Passed through str() so that a pathlib.Path serves as well as a plain string.
  e.donnees = nb::cast<std::string>(nb::str(nb::object(copilote.attr("DONNEES"))));
  e.parakeet = nb::cast<std::string>(nb::object(copilote.attr("PARAKEET")));
  nb::object quantification = copilote.attr("QUANTIFICATION_PARAKEET");
  // None has to clear the field explicitly: a fresh Emplacement already holds "int8", which would
  // otherwise stay in force.
  if (quantification.is_none())
    e.quantification.reset();
  else
    e.quantification = nb::cast<std::string>(quantification);
  return e;
}

void enregistrer_constantes(nb::module_& module) {
  module.attr("TAUX") = parole::TAUX;
  module.attr("NIVEAU_CIBLE") = parole::NIVEAU_CIBLE;
  // Python gets an int: any fraction in the C++ value is cut off here.
  module.attr("GAIN_MAX") = static_cast<int>(parole::GAIN_MAX);
  module.attr("VOCABULAIRE") = texte_python(parole::VOCABULAIRE);
  // This name and the next are also those that emplacement_du_module looks up on `copilote` at
  // each request.
  module.attr("PARAKEET") = texte_python(parole::PARAKEET);
  module.attr("QUANTIFICATION_PARAKEET") = texte_python(parole::QUANTIFICATION_PARAKEET);
}

void enregistrer_modeles(nb::module_& module) {
  // From here on the loaders ask Python where models live; before this call emplacement() falls
  // back on chemins().
  parole::lire_emplacement_par(emplacement_du_module);
  module.def(
      "avec_suivi_telechargement",
      [](nb::object charger, nb::object sur_statut, const std::string& message,
         const std::string& quoi, int total) {
        hote::Objet fonction = hote::depuis_python_objet(charger);
        // Runs on the calling thread, but below the point where the GIL was released, so it takes
        // it back for the call alone. It gives it up again on return, before the progress thread
        // is joined.
        auto chargeur = [fonction] {
          nb::gil_scoped_acquire gil;
          try {
            return hote::depuis_python_objet(nb::handle(fonction.pointeur())());
          } catch (nb::python_error& erreur) {
            relancer(erreur);
          }
        };
        const auto statut = rappel_de(sur_statut);
        hote::Objet resultat;
        {
          // In the packaged application a progress thread calls `statut`, which needs the GIL, and
          // the C++ function joins that thread before it returns. Keeping the GIL here would leave
          // each waiting for the other.
          nb::gil_scoped_release sans_gil;
          resultat = parole::avec_suivi_telechargement(chargeur, statut, message, quoi, total);
        }
        return hote::vers_python(resultat);
      },
      nb::arg("charger"), nb::arg("sur_statut"), nb::arg("message"),
      nb::arg("quoi") = "de la transcription", nb::arg("total") = 460);
  module.def(
      "whisper_partage",
      [](const std::string& nom) {
        hote::Objet modele;
        {
          // Another thread may hold the models' lock through a whole download and need the GIL to
          // finish, so the wait for that lock must be made without it. The result is declared
          // outside the block because turning it into a Python object needs the GIL again.
          nb::gil_scoped_release sans_gil;
          modele = parole::whisper_partage(nom);
        }
        return hote::vers_python(modele);
      },
      nb::arg("nom"));
  module.def("parakeet_partage", [] {
    hote::Objet modele;
    {
      // The name is read from `copilote` even when a model is already loaded, since it is the
      // cache key. Replacing PARAKEET therefore loads a second model beside the first, while
      // replacing QUANTIFICATION_PARAKEET alone returns the one already loaded under that name.
      nb::gil_scoped_release sans_gil;
      modele = parole::parakeet_partage();
    }
    return hote::vers_python(modele);
  });
}

void enregistrer_micros(nb::module_& module) {
  module.def("micros_disponibles", &parole::micros_disponibles,
             nb::call_guard<nb::gil_scoped_release>());
  // On Linux this does more than look up a number: index_micro also sets or clears PULSE_SOURCE
  // for the process. It must be called before the stream is opened, and a later call with another
  // name redirects the next opening.
  module.def(
      "index_micro",
      [](std::optional<std::string> nom) {
        nb::gil_scoped_release sans_gil;
        return parole::index_micro(nom);
      },
      nb::arg("nom").none());
  // Tests: the PortAudio road of Windows, over whatever `sounddevice` is loaded.
  module.def("_micros_portaudio", &parole::micros_portaudio,
             nb::call_guard<nb::gil_scoped_release>());
  module.def(
      "_index_micro_portaudio",
      [](std::optional<std::string> nom) {
        nb::gil_scoped_release sans_gil;
        return parole::index_portaudio(nom);
      },
      nb::arg("nom").none());
}

// What a Transcription calls in the interpreter, where its type's collector hooks reach them:
// a callback that refers back to its worker makes a cycle through C++ that the collector must
// see to break. Emptied only once the worker has stopped.
struct RappelsPython {
  // Each slot is empty when Python passed None and again after transcription_effacer. The slots
  // are read and replaced with the GIL held, which is the only thing that guards them.
  hote::Objet sur_texte, sur_partiel, sur_statut, sur_anticipation;
};

// The callback that `r->*place` holds, called while it holds one.
Transcription::Rappel rappel_de(nb::handle fonction, const std::shared_ptr<RappelsPython>& r,
                                hote::Objet RappelsPython::*place) {
  // None leaves the slot empty and yields an empty function, so that the worker can tell that
  // nobody listens.
  if (fonction.is_none()) return {};
  (*r).*place = hote::depuis_python_objet(fonction);
  // Captures the shared structure and the slot, not the callable: a reference held inside the
  // function would be invisible to transcription_parcourir, and the cycle would never be
  // collected.
  return [r, place](const std::string& texte) {
    nb::gil_scoped_acquire gil;
    // A copy, because the GIL can change hands during the call and the slot be emptied meanwhile;
    // the callable has to outlive its own call.
    const hote::Objet appel = (*r).*place;
    if (appel.vide()) return;
    try {
      nb::handle(appel.pointeur())(texte_python(texte));
    } catch (nb::python_error& erreur) {
      relancer(erreur);
    }
  };
}

// The base is built before the member `rappels`, so its callbacks are made from the parameter `r`,
// which is moved from only afterwards.
struct TranscriptionPython : Transcription {
  TranscriptionPython(const std::string& modele, nb::handle sur_texte, nb::handle sur_partiel,
                      nb::handle sur_statut, nb::handle sur_anticipation,
                      std::shared_ptr<RappelsPython> r)
      : Transcription(modele, {rappel_de(sur_texte, r, &RappelsPython::sur_texte),
                               rappel_de(sur_partiel, r, &RappelsPython::sur_partiel),
                               rappel_de(sur_statut, r, &RappelsPython::sur_statut),
                               rappel_de(sur_anticipation, r, &RappelsPython::sur_anticipation),
                               {}}),
        rappels(std::move(r)) {}
  // Never null once built, and the collector hooks rely on it. It is destroyed before the base,
  // but the base's callbacks hold shares of their own, so the slots last as long as anything can
  // call them.
  std::shared_ptr<RappelsPython> rappels;
};

int transcription_parcourir(PyObject* soi, visitproc visit, void* arg) {
  // The collector may meet an instance whose __init__ has not finished: its C++ members don't
  // exist yet and must not be read.
  if (nb::inst_ready(soi)) {
    const RappelsPython& r = *nb::inst_ptr<TranscriptionPython>(soi)->rappels;
    Py_VISIT(r.sur_texte.pointeur());
    Py_VISIT(r.sur_partiel.pointeur());
    Py_VISIT(r.sur_statut.pointeur());
    Py_VISIT(r.sur_anticipation.pointeur());
  }
  // Outside the test on purpose: an instance of a heap type owns a reference to its type from
  // allocation, ready or not.
  Py_VISIT(Py_TYPE(soi));
  return 0;
}

// The worker stops first (a recognition under way is let finish), so that none calls what goes.
int transcription_effacer(PyObject* soi) {
  if (!nb::inst_ready(soi)) return 0;
  auto* t = nb::inst_ptr<TranscriptionPython>(soi);
  {
    // The worker may be inside a callback, waiting for the GIL. Stopping it with the GIL held
    // would wait for a thread that waits for us.
    nb::gil_scoped_release libre;
    t->arreter();
  }
  // Let go last, with the GIL and outside the worker's locks: that may run any code.
  RappelsPython rappels = std::exchange(*t->rappels, {});
  // The references drop as the function returns, when the slots are already empty: code run by
  // that release which comes back to this object finds no callback to call.
  return 0;
}

// The two hooks go together: the first lets the collector find a cycle, the second breaks it. The
// zero entry ends the array.
PyType_Slot transcription_emplacements[] = {
    {Py_tp_traverse, reinterpret_cast<void*>(transcription_parcourir)},
    {Py_tp_clear, reinterpret_cast<void*>(transcription_effacer)},
    {0, nullptr}};

void enregistrer_transcription(nb::module_& module) {
  auto classe = nb::class_<TranscriptionPython>(module, "Transcription",
                                                nb::type_slots(transcription_emplacements),
                                                nb::is_weak_referenceable());
  classe.def(
      "__init__",
      [](TranscriptionPython* t, const std::string& modele, nb::object sur_texte,
         nb::object sur_partiel, nb::object sur_statut, nb::object sur_anticipation) {
        // nanobind has already allocated the instance, so the object is built in place. The GIL
        // stays held, as the constructor stores references to the four callables.
        new (t) TranscriptionPython(modele, sur_texte, sur_partiel, sur_statut, sur_anticipation,
                                    std::make_shared<RappelsPython>());
      },
      nb::arg("modele"), nb::arg("sur_texte").none(), nb::arg("sur_partiel").none(),
      nb::arg("sur_statut").none(), nb::arg("sur_anticipation").none() = nb::none());
  // Adds `start`, `soumettre` and `en_attente`.
  parole::lier_travail(classe);
  classe.def("arreter", &Transcription::arreter, nb::call_guard<nb::gil_scoped_release>());
  classe.def(
      "_transcrire",
      [](const TranscriptionPython& t, nb::handle audio) {
        // The samples are copied out of the array while the GIL is held; Python may then alter or
        // free the array while the recognition runs without it.
        std::vector<float> samples = echantillons_python(audio);
        nb::gil_scoped_release sans_gil;
        return t.transcrire(std::move(samples));
      },
      nb::arg("audio"));
  classe.def_prop_ro("modele", &Transcription::modele);
  // A snapshot in a new dict at each read: changing the dict does not touch the worker, and a dict
  // kept aside does not follow it.
  classe.def_prop_ro("reconnaisseur", [](const TranscriptionPython& t) {
    const parole::Reconnaisseur r = t.reconnaisseur();
    nb::dict valeur;
    valeur["etat"] = texte_python(parole::nom_de(r.etat));
    valeur["modele"] = texte_python(r.modele);
    valeur["raison"] = texte_python(r.raison);
    return valeur;
  });
  // Lambdas here and below, because getter and setter share one overloaded name whose address
  // alone would be ambiguous.
  classe.def_prop_rw(
      "vocabulaire", [](const TranscriptionPython& t) { return t.vocabulaire(); },
      [](TranscriptionPython& t, std::string v) { t.vocabulaire(std::move(v)); });
  // Reading gives a new list. `t.noms.append(x)` would change only that copy; the whole list has
  // to be assigned for the worker to see it. The same goes for `stricts`.
  classe.def_prop_rw(
      "noms", [](const TranscriptionPython& t) { return t.noms(); },
      [](TranscriptionPython& t, std::vector<std::string> v) { t.noms(std::move(v)); });
  classe.def_prop_rw(
      "stricts", [](const TranscriptionPython& t) { return t.stricts(); },
      [](TranscriptionPython& t, std::vector<std::string> v) { t.stricts(std::move(v)); });
  classe.def_prop_rw(
      "beam", [](const TranscriptionPython& t) { return t.beam(); },
      [](TranscriptionPython& t, int v) { t.beam(v); });
  // Maps each genre's name to the number of its enumerator. The genres are listed by hand, so one
  // added to the enumeration has to be added here too.
  nb::dict priorites;
  for (const auto g : {parole::Genre::final, parole::Genre::anticipe, parole::Genre::partiel})
    priorites[texte_python(parole::nom_de(g))] = static_cast<int>(g);
  classe.attr("PRIORITES") = priorites;
}

// What an Ecoute calls in the interpreter, held where its type's collector hooks reach them
// (with its detector): one that refers back to its Ecoute makes a cycle through C++ that the
// collector must see to break. Emptied only once the Ecoute has stopped.
struct Appels {
  // The worker in use. For one of ours, this reference is also what keeps the raw pointer in
  // soumettre_de valid.
  hote::Objet transcription;
  // Empty when no status callback was given.
  hote::Objet statut;
};

// The worker of an Ecoute: ours, called directly, or any object with a `soumettre`.
parole::Ecoute::Soumettre soumettre_de(nb::handle transcription,
                                       const std::shared_ptr<Appels>& appels) {
  appels->transcription = hote::depuis_python_objet(transcription);
  Transcription* notre = nullptr;
  if (nb::isinstance<TranscriptionPython>(transcription))
    notre = nb::cast<TranscriptionPython*>(transcription);
  // The direct road skips the interpreter: no array is built and the GIL is not taken for the
  // hand-over. It thus reads `appels->transcription` unguarded, which holds only because
  // ecoute_effacer stops the threads before it empties that field.
  if (notre != nullptr)
    return [appels, notre](parole::Genre g, std::int64_t phrase, std::int64_t version,
                           std::vector<float> audio) {
      if (!appels->transcription.vide()) notre->soumettre(g, phrase, version, std::move(audio));
    };
  // Any other object gets what the Python `soumettre` of our own worker expects: the genre by
  // name, the two numbers and a numpy array.
  return [appels](parole::Genre g, std::int64_t phrase, std::int64_t version,
                  std::vector<float> audio) {
    hote::Objet tableau = hote::numpy::tableau(audio);
    nb::gil_scoped_acquire gil;
    if (appels->transcription.vide()) return;
    try {
      nb::handle(appels->transcription.pointeur())
          .attr("soumettre")(texte_python(parole::nom_de(g)), phrase, version,
                             nb::handle(tableau.pointeur()));
    } catch (nb::python_error& erreur) {
      relancer(erreur);
    }
  };
}

parole::Ecoute::Statut statut_de(nb::handle fonction, const std::shared_ptr<Appels>& appels) {
  if (fonction.is_none()) return {};
  // Kept in the shared structure and not in the returned function, where ecoute_parcourir could
  // not reach it.
  appels->statut = hote::depuis_python_objet(fonction);
  return [appels](const std::string& texte) {
    nb::gil_scoped_acquire gil;
    if (appels->statut.vide()) return;
    try {
      nb::handle(appels->statut.pointeur())(texte_python(texte));
    } catch (nb::python_error& erreur) {
      relancer(erreur);
    }
  };
}

struct EcoutePython : parole::Ecoute {
  EcoutePython(Soumettre soumettre, Statut sur_statut, std::string source,
               std::shared_ptr<Appels> a)
      : Ecoute(std::move(soumettre), std::move(sur_statut), std::move(source)),
        appels(std::move(a)) {}
  // Shared with the functions that the base holds, so emptying it through this member also disarms
  // them.
  std::shared_ptr<Appels> appels;
};

// Py_VISIT reads the names `visit` and `arg`.
int ecoute_parcourir(PyObject* soi, visitproc visit, void* arg) {
  if (nb::inst_ready(soi)) {
    auto* e = nb::inst_ptr<EcoutePython>(soi);
    // A traversal runs with the GIL held and cannot give it up, so it must not wait on a lock
    // whose holder may want the GIL. Elsewhere detecteur() is called with the GIL released.
    PyObject* detecteur = e->detecteur_sans_attendre();
    Py_VISIT(detecteur);
    Py_VISIT(e->appels->transcription.pointeur());
    Py_VISIT(e->appels->statut.pointeur());
  }
  Py_VISIT(Py_TYPE(soi));
  return 0;
}

// The collector breaks a cycle here: the threads stop first, so that none calls what goes.
int ecoute_effacer(PyObject* soi) {
  if (!nb::inst_ready(soi)) return 0;
  auto* e = nb::inst_ptr<EcoutePython>(soi);
  // Declared before the block so that it outlives it: the last reference to the detector must drop
  // once the GIL is back.
  hote::Objet detecteur;
  {
    nb::gil_scoped_release libre;
    // Stopping comes before the detector is taken away, and without the GIL, since a capture
    // thread may be waiting for it to report a status or submit audio.
    e->arreter();
    detecteur = e->detecteur();
    e->detecteur(hote::Objet());
  }
  // Let go last, with the GIL and outside the Ecoute's locks: that may run any code.
  Appels appels = std::move(*e->appels);
  // On return `appels` goes first, then `detecteur`; by then the Ecoute itself refers to neither.
  return 0;
}

PyType_Slot ecoute_emplacements[] = {{Py_tp_traverse, reinterpret_cast<void*>(ecoute_parcourir)},
                                     {Py_tp_clear, reinterpret_cast<void*>(ecoute_effacer)},
                                     {0, nullptr}};

void enregistrer_ecoute(nb::module_& module) {
  using parole::Ecoute;
  module.attr("BLOC") = parole::BLOC;
  module.attr("SILENCE_FIN") = parole::SILENCE_FIN;
  module.attr("ANTICIPATION") = parole::ANTICIPATION;
  module.attr("PARTIEL") = parole::PARTIEL;
  module.attr("PARTIEL_DUREE") = parole::PARTIEL_DUREE;
  module.attr("DUREE_MIN") = parole::DUREE_MIN;
  module.attr("DUREE_MAX") = parole::DUREE_MAX;
  module.attr("SEUIL_VOIX") = parole::SEUIL_VOIX;
  module.attr("SEUIL_PAROLE") = parole::SEUIL_PAROLE;
  module.attr("MAINTIEN_PAROLE") = parole::MAINTIEN_PAROLE;

  auto classe = nb::class_<EcoutePython>(module, "Ecoute", nb::type_slots(ecoute_emplacements),
                                         nb::is_weak_referenceable());
  classe.def(
      "__init__",
      [](EcoutePython* e, nb::handle transcription, nb::object sur_statut,
         const std::string& source) {
        // One structure for both functions and the object, so that the collector hooks see exactly
        // what the threads call.
        auto appels = std::make_shared<Appels>();
        auto soumettre = soumettre_de(transcription, appels);
        auto statut = statut_de(sur_statut, appels);
        // Every Python reference has been taken by now. `transcription` is only a borrowed handle,
        // and soumettre_de has already made an owned reference from it.
        nb::gil_scoped_release sans_gil;
        new (e) EcoutePython(std::move(soumettre), std::move(statut), source, std::move(appels));
      },
      nb::arg("transcription"), nb::arg("sur_statut").none(), nb::arg("source") = "sortie");
  // Capture threads take the GIL for their callbacks. A method that waited for such a thread, or
  // for a lock it holds, while keeping the GIL would never return.
  const auto sans_gil = nb::call_guard<nb::gil_scoped_release>();
  classe.def("start", &Ecoute::demarrer, sans_gil);
  classe.def("arreter", &Ecoute::arreter, sans_gil);
  classe.def("vider", &Ecoute::vider, sans_gil);
  classe.def("suspendre", &Ecoute::suspendre, sans_gil);
  classe.def("reprendre", &Ecoute::reprendre, sans_gil);
  classe.def_prop_ro("suspendue", &Ecoute::suspendue);
  classe.def(
      "changer_micro",
      [](EcoutePython& e, std::optional<std::string> nom) {
        nb::gil_scoped_release libre;
        e.changer_micro(nom);
      },
      nb::arg("nom").none());
  classe.def("_ouvrir", &Ecoute::ouvrir, sans_gil);
  // Copies the samples under the GIL, then hands them straight to ajouter; the call itself opens
  // no stream.
  classe.def(
      "_ajouter",
      [](EcoutePython& e, nb::handle bloc) {
        std::vector<float> samples = echantillons_python(bloc);
        nb::gil_scoped_release libre;
        e.ajouter(samples);
      },
      nb::arg("bloc"));
  classe.def("_parole", &Ecoute::parole, nb::arg("niveau"), sans_gil);
  classe.def("_surveiller_une_fois", &Ecoute::surveiller_une_fois, sans_gil);
  classe.def("_garder_une_fois", &Ecoute::garder_une_fois, sans_gil);
  classe.def_prop_ro("source", &Ecoute::source);
  classe.def_prop_ro("partiels", &Ecoute::partiels);
  // This property and the `.load()` ones below read atomics and wait for nothing, so they keep the
  // GIL. Each is read by itself: two read in a row may belong to different moments.
  classe.def_prop_rw(
      "actif", [](const EcoutePython& e) { return e.actif.load(); },
      [](EcoutePython& e, bool v) { e.actif = v; });
  classe.def_prop_ro("niveau", [](const EcoutePython& e) { return e.niveau.load(); });
  classe.def_prop_ro("dernier_son", [](const EcoutePython& e) { return e.dernier_son.load(); });
  classe.def_prop_ro("en_voix", [](const EcoutePython& e) { return e.en_voix.load(); });
  classe.def_prop_ro("derniere_voix", [](const EcoutePython& e) { return e.derniere_voix.load(); });
  classe.def_prop_ro("generation", [](const EcoutePython& e) { return e.generation.load(); });
  classe.def_prop_ro("ouverture", [](const EcoutePython& e) { return e.ouverture.load(); });
  classe.def_prop_ro("mise_en_route", [](const EcoutePython& e) { return e.mise_en_route.load(); });
  // The present time is supplied here, from the process's own clock, so Python passes none.
  classe.def("perdue", [](const EcoutePython& e) { return e.perdue(socle::Horloge::secondes()); });
  classe.def_prop_ro("sortie", [](const EcoutePython& e) { return e.sortie(); });
  classe.def_prop_rw(
      "micro_voulu", [](const EcoutePython& e) { return e.micro_voulu(); },
      [](EcoutePython& e, std::optional<std::string> nom) { e.micro_voulu(nom); },
      nb::arg().none());
  // Unlike the atomics above, these three are read with the GIL released, in case the accessor has
  // to wait. As they are separate calls, a phrase and a version read in turn may not belong
  // together.
  classe.def_prop_ro("phrase", [](const EcoutePython& e) {
    nb::gil_scoped_release libre;
    return e.phrase();
  });
  classe.def_prop_ro("version", [](const EcoutePython& e) {
    nb::gil_scoped_release libre;
    return e.version();
  });
  classe.def_prop_ro("anticipee", [](const EcoutePython& e) {
    nb::gil_scoped_release libre;
    return e.anticipee();
  });
  classe.def_prop_rw(
      "detecteur",
      [](const EcoutePython& e) {
        hote::Objet modele;
        {
          // Released for the read alone; the conversion below needs the GIL back.
          nb::gil_scoped_release libre;
          modele = e.detecteur();
        }
        return hote::vers_python(modele);
      },
      [](EcoutePython& e, nb::handle modele) {
        // The handle is borrowed, so an owned reference is made before the GIL goes; otherwise the
        // caller's object could vanish during the store.
        hote::Objet objet = hote::depuis_python_objet(modele);
        nb::gil_scoped_release libre;
        e.detecteur(std::move(objet));
      });
}

}  // namespace

void enregistrer_parole(nb::module_& module) {
  enregistrer_constantes(module);
  enregistrer_modeles(module);
  enregistrer_micros(module);
  enregistrer_transcription(module);
  enregistrer_ecoute(module);
  // The order matters: workers stop first, as one still running could use a model or load it again
  // after the cache was emptied. The audio library is shut down last, once nothing here captures
  // any more.
  hote::a_la_sortie(module, [] {
    parole::arreter_tout();
    parole::oublier_modeles();
    try {
      hote::sounddevice::terminer();
    } catch (...) {
      // A failure to shut the audio library down is printed and goes no further: by then the
      // workers and models have already been dealt with.
      hote::trace::imprimer(std::current_exception());
    }
  });
}

}  // namespace copilote
