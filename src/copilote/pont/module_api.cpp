// The class `Api` on the module `copilote`, and the ordered names of its page methods.
#include "copilote/pont/module_api.hpp"

#include "copilote/module.hpp"
#include "copilote/orchestre/divuzeda.hpp"

namespace copilote {
namespace {

/// The methods that the page may call, in the order in which the class declares them. The
/// window exposes exactly these, each by its own name.
constexpr const char* PUBLIQUES[] = {
    "connexion",
    "installer_claude_code",
    "connecter_claude_code",
    "utiliser",
    "cle_api",
    "lister_modeles",
    "configurer_compatible",
    "changer_mode",
    "reactiver_appels",
    "accueil_fait",
    "ouvrir_lien",
    "etat",
    "document",
    "ajouter_document",
    "choisir_documents",
    "remettre_documents",
    "retirer_document",
    "reglage",
    "micros",
    "repondre",
    "demander",
    "recette",
    "brief",
    "ouvrir",
    "ouvrir_dossier",
    "recharger",
    "nouvel_echange",
    "ecoute",
    "packs",
    "ajouter_pack",
    "question_suivante",
    "arreter_simulation",
    "terminer",
    "a_valider",
    "valider",
    "ignorer",
    "historique",
    "echange",
    "supprimer_echange",
    "tout_effacer",
    "ouvrir_historique",
    "demander_historique",
    "mots_cles",
    "debrief",
    "refaire_debrief",
    "cocher",
    "ouvrir_debrief",
};

/// What a page method says when the page calls it with arguments of the wrong type or number.
constexpr const char* ARGUMENTS_INUTILISABLES =
    "la page a transmis des valeurs que cette action ne sait pas recevoir";

}  // namespace

void enregistrer_pont(nb::module_& module) {
  ClasseApi classe(module, "Api");
  classe.def(nb::init<Divuzeda&>(), nb::arg("copilote"), nb::keep_alive<1, 2>());
  classe.def_prop_ro(
      "_c", [](Api& a) -> Divuzeda& { return a.copilote(); }, nb::rv_policy::reference_internal);
  lier_api_etat(classe);
  lier_api_documents(classe);
  lier_api_saisie(classe);
  lier_api_connexion(classe);
  lier_api_apprises(classe);
  lier_api_historique(classe);
  lier_api_debrief(classe);
  nb::list noms;
  for (const char* nom : PUBLIQUES) {
    // Tried after the method's own form: any other call ends here, and not in the binding
    // library's own English account of the forms it knows.
    classe.def(nom, [](Api&, nb::args, nb::kwargs) -> nb::object {
      throw nb::type_error(ARGUMENTS_INUTILISABLES);
    });
    noms.append(nom);
  }
  classe.attr("PUBLIQUES") = nb::tuple(noms);
}

}  // namespace copilote
