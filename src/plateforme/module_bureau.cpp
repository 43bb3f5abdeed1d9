/*
 * Binds the desktop services to Python names, calling through the function pointers of the
 * `RouteBureau` it is given, so that one piece of code serves the main module and its `_windows`
 * submodule. The lambdas copy the pointers, so the table need not outlive the registration. Python
 * arguments are turned into C++ values under the GIL, which is then released for the service call.
 */
#include <nanobind/stl/filesystem.h>
#include <nanobind/stl/optional.h>
#include <nanobind/stl/tuple.h>

#include <system_error>
#include <tuple>

#include "plateforme/bureau.hpp"
#include "plateforme/module.hpp"

namespace plateforme {

namespace {

// A path or a link, as text: `os.fspath` of what the caller gave.
std::string cible_texte(nb::handle cible) {
  return nb::cast<std::string>(nb::module_::import_("os").attr("fspath")(cible));
}

}  // namespace

void enregistrer_bureau(nb::module_& module, const RouteBureau& route) {
  // Once, for the module and its submodule: the error that the shell-open call raises.
  static const bool traduite = [] {
    // Other exceptions leave the handler by the rethrow, and nanobind then tries its next
    // translator.
    nb::register_exception_translator([](const std::exception_ptr& erreur, void*) {
      try {
        std::rethrow_exception(erreur);
      } catch (const CibleIntrouvable& e) {
        // Errno, message and file name in this order let Python fill `errno`, `strerror` and
        // `filename` of the FileNotFoundError.
        nb::object arguments = nb::make_tuple(
            static_cast<int>(std::errc::no_such_file_or_directory), e.what(), e.cible());
        PyErr_SetObject(PyExc_FileNotFoundError, arguments.ptr());
      }
    });
    return true;
  }();
  (void)traduite;

  auto sans_gil = nb::call_guard<nb::gil_scoped_release>();
  module.def(
      "ouvrir",
      [ouvrir = route.ouvrir](nb::handle cible) {
        // `os.fspath` runs Python code, so the text is made before the GIL is let go; the string
        // then owns what `ouvrir` reads.
        const std::string texte = cible_texte(cible);
        nb::gil_scoped_release sans;
        ouvrir(texte);
      },
      nb::arg("cible"));
  module.def(
      "une_seule_instance", [f = route.une_seule_instance] { return f(); }, sans_gil);
  module.def(
      "identite_appli", [f = route.identite_appli] { f(); }, sans_gil);
  module.def(
      "largeur_ecran", [f = route.largeur_ecran] { return f(); }, sans_gil);
  module.def(
      "zone_de_travail",
      [f = route.zone_de_travail] {
        // A C++ tuple, since no Python object may be built here without the GIL; nanobind converts
        // it once the guard has ended.
        const ZoneDeTravail z = f();
        return std::make_tuple(z.gauche, z.haut, z.droite, z.bas);
      },
      sans_gil);
  module.def(
      "arrondir_fenetre",
      [f = route.arrondir_fenetre](nb::handle fenetre) {
        const hote::Objet objet = hote::depuis_python_objet(fenetre);
        nb::gil_scoped_release sans;
        f(objet);
      },
      nb::arg("fenetre"));
  // Tests: the window services that start-up uses, each found afresh.
  module.def(
      "_poser_icone",
      [f = route.poser_icone](nb::handle fenetre, const std::filesystem::path& icone) {
        const hote::Objet objet = hote::depuis_python_objet(fenetre);
        nb::gil_scoped_release sans;
        f(objet, icone);
      },
      nb::arg("fenetre"), nb::arg("icone"));
  module.def(
      "_fenetre_minimisee",
      [trouver = route.fenetre_principale,
       minimisee = route.fenetre_minimisee](nb::handle fenetre) -> std::optional<bool> {
        const hote::Objet objet = hote::depuis_python_objet(fenetre);
        nb::gil_scoped_release sans;
        const auto systeme = trouver(objet);
        // None on the Python side means that no window was found, as distinct from False, a window
        // that is not minimised.
        if (!systeme) return std::nullopt;
        return minimisee(*systeme);
      },
      nb::arg("fenetre"));
}

}  // namespace plateforme
