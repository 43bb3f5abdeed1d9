// The welcome tour: a few cards over the live screen while the tour has not been done.
// It never blocks the page (no dialog): the controls around it keep working, and starting
// to listen puts it away until the next start.
import { ECHEC, appeler, essayer } from "./pont.js";
import { completerEtat, surEtat } from "./etat.js";
import { el } from "./texte.js";

export const ETAPES = [
  {
    titre: "Bienvenue dans Tavelune",
    texte: "Pendant tes appels, Tavelune écoute les deux côtés et te montre la bonne réponse au bon moment : tes fiches, tes documents, et l'IA si tu en connectes une.",
  },
  {
    titre: "Choisis le mode",
    texte: "En haut à gauche : appel commercial, entretien, entretien de recrutement ou réunion. Chaque mode a ses propres documents.",
  },
  {
    titre: "Ajoute tes documents",
    texte: "Le bouton Panneaux ouvre tes documents et les packs de réponses prêtes, les réglages et la connexion à une IA.",
  },
  {
    titre: "Lance l'écoute",
    texte: "Le bouton Écoute démarre et arrête l'écoute ; Terminer clôt l'échange. En bas, tape une question, + pour une note, / pour une recette (résumé, actions, mail…).",
  },
];

export function monterAccueil(racine) {
  let element = null;
  let vu = false;

  function fermer(fait) {
    if (element) element.remove();
    element = null;
    vu = true;
    if (fait) {
      essayer(appeler("accueil_fait")).then((r) => r !== ECHEC && completerEtat({ premiere_fois: false }));
    }
  }

  function montrer(i) {
    const etape = ETAPES[i];
    const derniere = i === ETAPES.length - 1;
    const suivant = el("button", {
      type: "button",
      classe: "bouton",
      texte: derniere ? "C'est parti" : "Suivant",
      onclick: () => (derniere ? fermer(true) : montrer(i + 1)),
    });
    const carte = el(
      "section",
      { classe: "accueil", "aria-labelledby": "accueil-titre", "aria-live": "polite" },
      el("p", { classe: "accueil-etape", texte: `${i + 1} / ${ETAPES.length}` }),
      el("h2", { id: "accueil-titre", classe: "accueil-titre", texte: etape.titre }),
      el("p", { classe: "accueil-texte", texte: etape.texte }),
      el(
        "div",
        { classe: "accueil-actions" },
        derniere ? null : el("button", { type: "button", classe: "bouton discret", texte: "Passer la visite", onclick: () => fermer(true) }),
        suivant,
      ),
    );
    const avait = element && element.contains(document.activeElement);
    if (element) element.replaceWith(carte);
    else racine.prepend(carte);
    element = carte;
    if (avait) suivant.focus();
  }

  surEtat((e) => {
    if (e.ecoute === "ecoute" && element) fermer(false);
    else if (e.premiere_fois && !vu && !element) montrer(0);
  });
}
