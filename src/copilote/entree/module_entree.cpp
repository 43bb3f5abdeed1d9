// The entry point `copilote.main` on the module: its command line, read with the interpreter's
// `argparse`, and the bridge's page methods that the window exposes.
#include "copilote/entree/entree.hpp"
#include "copilote/modes.hpp"
#include "copilote/module.hpp"
#include "socle/fil.hpp"

namespace copilote {
namespace {

// The two options without a default, `--mode` and `--connaissances`, come out as None when absent,
// and `texte_ou_rien` relies on that. The choices of `--mode` are built from `MODES`, so a mode
// added there is accepted here at once, while its help text is written by hand.
nb::object analyseur_de_la_ligne_de_commande() {
  nb::object analyseur = nb::module_::import_("argparse").attr("ArgumentParser")();
  nb::object option = analyseur.attr("add_argument");
  nb::list modes;
  for (const Mode& m : MODES) modes.append(nb::str(m.cle.data(), m.cle.size()));
  option("--claude", nb::arg("default") = "haiku",
         nb::arg("help") = "modèle Claude : haiku (rapide) ou sonnet (plus fin)");
  option("--whisper", nb::arg("default") = "small",
         nb::arg("help") = "modèle Whisper : small (rapide) ou medium");
  option("--mode", nb::arg("choices") = modes,
         nb::arg("help") =
             "commercial, entretien, recrutement ou reunion (sinon : le dernier choisi)");
  option("--connaissances",
         nb::arg("help") = "dossier ou fichier à utiliser à la place de celui du mode");
  option("--effort", nb::arg("default") = "low",
         nb::arg("help") = "réflexion de Claude : low (rapide) à high");
  return analyseur;
}

// None becomes nullopt, which keeps an option left out apart from one given as an empty text.
std::optional<std::string> texte_ou_rien(nb::handle options, const char* nom) {
  nb::object valeur = options.attr(nom);
  if (valeur.is_none()) return std::nullopt;
  return nb::cast<std::string>(valeur);
}

Arguments arguments_de(nb::handle options) {
  Arguments a;
  a.mode = texte_ou_rien(options, "mode");
  a.connaissances = texte_ou_rien(options, "connaissances");
  // These three are cast without a None test because the parser gives each a default text; taking
  // a default away would make the cast throw.
  a.claude = nb::cast<std::string>(options.attr("claude"));
  a.effort = nb::cast<std::string>(options.attr("effort"));
  a.whisper = nb::cast<std::string>(options.attr("whisper"));
  return a;
}

// `main` has released the interpreter lock by the time `lancer_application` calls this, so it must
// be taken again before any Python object is touched.
std::vector<hote::Objet> methodes_du_pont(Divuzeda& copilote) {
  nb::gil_scoped_acquire gil;
  nb::object classe = nb::module_::import_("copilote").attr("Api");
  // The Python side only refers to the `Divuzeda`, which `lancer_application` owns. `api` itself
  // outlives this function through the bound methods returned.
  nb::object api = classe(nb::cast(&copilote, nb::rv_policy::reference));
  std::vector<hote::Objet> methodes;
  for (nb::handle nom : classe.attr("PUBLIQUES"))
    methodes.push_back(hote::depuis_python_objet(nb::getattr(api, nom)));
  return methodes;
}

}  // namespace

void enregistrer_entree(nb::module_& module) {
  module.def("main", [] {
    Arguments arguments = arguments_de(analyseur_de_la_ligne_de_commande().attr("parse_args")());
    // Parsing needs the interpreter lock, and `arguments` now holds plain C++ values. Keeping the
    // lock during the window loop would block every other thread that needs the interpreter.
    nb::gil_scoped_release sans_gil;
    lancer_application(std::move(arguments), methodes_du_pont);
  });

  // The start-up script reads the command line as the application will, before it starts.
  module.def("analyseur_de_la_ligne_de_commande", &analyseur_de_la_ligne_de_commande);

  // Tests: a failure that escapes one of the application's threads, which ends at once.
  module.def(
      "_fil_en_echec",
      [](const std::string& message) {
        socle::Fil("essai", [message](std::stop_token) {
          throw std::runtime_error(message);
        }).arreter();
      },
      nb::arg("message"), nb::call_guard<nb::gil_scoped_release>());
}

}  // namespace copilote
