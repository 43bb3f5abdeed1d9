// The side panels, over the live screen and under the header, so that listening stays at
// hand. Each panel is a module of page/ exporting `monter(conteneur)`: it is called at each
// opening with an empty container, and may return a function that runs when it closes.
import { el, vider } from "./texte.js";

export const PANNEAUX = [
  { nom: "documents", titre: "Documents" },
  { nom: "packs", titre: "Packs" },
  { nom: "historique", titre: "Historique" },
  { nom: "reglages", titre: "Réglages" },
  { nom: "connexion", titre: "IA" },
  { nom: "apprises", titre: "À valider" },
];

let ouvert = null;
let demonter = null;
let retourFocus = null;
const abonnes = new Set();

const racine = () => document.getElementById("panneau");

// What the panel covers is out of reach of the keyboard and the mouse while it is open.
function couvrir(oui) {
  for (const id of ["direct", "saisie"]) document.getElementById(id).inert = oui;
}

export function panneauOuvert() {
  return ouvert;
}

// fonction(nom ou null) when a panel opens, changes or closes.
export function surPanneau(fonction) {
  abonnes.add(fonction);
  return () => abonnes.delete(fonction);
}

function prevenir() {
  for (const fonction of [...abonnes]) fonction(ouvert);
}

function fermerContenu() {
  if (demonter) {
    try {
      demonter();
    } catch (e) {
      console.error(e);
    }
  }
  demonter = null;
}

export async function ouvrirPanneau(nom) {
  const panneau = PANNEAUX.find((p) => p.nom === nom);
  if (!panneau) return;
  if (!ouvert) retourFocus = document.activeElement;
  fermerContenu();
  ouvert = nom;
  const r = racine();
  r.hidden = false;
  couvrir(true);
  r.setAttribute("aria-label", panneau.titre);
  for (const onglet of r.querySelectorAll("[role=tab]")) {
    const actif = onglet.dataset.panneau === nom;
    onglet.setAttribute("aria-selected", String(actif));
    onglet.tabIndex = actif ? 0 : -1;
  }
  const conteneur = vider(r.querySelector(".panneau-corps"));
  conteneur.setAttribute("aria-labelledby", `onglet-${nom}`);
  prevenir();
  conteneur.append(el("p", { classe: "chargement", role: "status", texte: "Ouverture…" }));
  r.querySelector(`#onglet-${nom}`).focus();
  try {
    const module = await import(`./${nom}.js`);
    if (ouvert !== nom) return;
    vider(conteneur);
    const resultat = module.monter(conteneur);
    demonter = typeof resultat === "function" ? resultat : null;
  } catch (e) {
    console.error(e);
    if (ouvert !== nom) return;
    vider(conteneur).append(
      el("p", {
        classe: "etat-vide",
        texte: `Le panneau « ${panneau.titre} » n'a pas pu s'ouvrir. Ferme-le et réessaie ; si cela recommence, redémarre l'application.`,
      }),
    );
  }
}

export function fermerPanneau() {
  if (!ouvert) return;
  fermerContenu();
  ouvert = null;
  const r = racine();
  r.hidden = true;
  couvrir(false);
  vider(r.querySelector(".panneau-corps"));
  prevenir();
  if (retourFocus && retourFocus.isConnected) retourFocus.focus();
  retourFocus = null;
}

// A button of the page that opens one panel ("Connecter une IA" opens "connexion").
export function boutonPanneau(texte, nom) {
  return el("button", { type: "button", classe: "bouton discret", texte, onclick: () => ouvrirPanneau(nom) });
}

export function basculerPanneau(nom = PANNEAUX[0].nom) {
  if (ouvert) fermerPanneau();
  else ouvrirPanneau(nom);
}

// The frame of the panel: its tabs (arrow keys move between them), its close button, its body.
export function monterPanneaux() {
  const r = racine();
  const onglets = PANNEAUX.map((p) =>
    el("button", {
      type: "button",
      role: "tab",
      id: `onglet-${p.nom}`,
      classe: "onglet",
      dataset: { panneau: p.nom },
      "aria-controls": "panneau-corps",
      texte: p.titre,
      onclick: () => ouvrirPanneau(p.nom),
    }),
  );
  const liste = el("div", { role: "tablist", classe: "onglets", "aria-label": "Panneaux" }, onglets);
  liste.addEventListener("keydown", (evt) => {
    const i = onglets.indexOf(document.activeElement);
    if (i < 0) return;
    const pas = { ArrowRight: 1, ArrowLeft: -1 }[evt.key];
    if (!pas) return;
    evt.preventDefault();
    ouvrirPanneau(PANNEAUX[(i + pas + PANNEAUX.length) % PANNEAUX.length].nom);
  });
  r.replaceChildren(
    el(
      "div",
      { classe: "panneau-tete" },
      liste,
      el(
        "button",
        {
          type: "button",
          classe: "bouton discret panneau-fermer",
          "aria-label": "Fermer",
          title: "Revenir au direct (Échap)",
          onclick: fermerPanneau,
        },
        el("span", { classe: "long", texte: "Fermer" }),
        el("span", { classe: "court", "aria-hidden": "true", texte: "✕" }),
      ),
    ),
    el("div", { id: "panneau-corps", classe: "panneau-corps", role: "tabpanel" }),
  );
  document.addEventListener("keydown", (evt) => {
    if (evt.key === "Escape" && ouvert && !evt.defaultPrevented) {
      evt.preventDefault();
      fermerPanneau();
    }
  });
}
