// What the side panels share: titled sections, notes, buttons, lists and a status line
// under an action.
import { el, vider } from "./texte.js";

// `titre`: a text, or a list of texts and elements (a badge beside the words).
export function section(titre, ...contenu) {
  return el("section", { classe: "volet-section" }, el("h3", { classe: "volet-titre" }, titre), ...contenu);
}

export function note(texte) {
  return el("p", { classe: "volet-note", texte });
}

export function bouton(texte, onclick, discret = false) {
  return el("button", { type: "button", classe: discret ? "bouton discret" : "bouton", texte, onclick });
}

// Fills a list with its rows, or with the sentence that says what to do while it is empty.
export function remplirListe(liste, lignes, siVide) {
  vider(liste).append(...(lignes.length ? lignes : [el("li", { classe: "etat-vide", texte: siVide })]));
}

// A line that tells how the last action went: dire(texte, "ok" | "erreur" | "info");
// an empty text hides it.
export function ligneStatut() {
  const element = el("p", { classe: "volet-statut", role: "status", hidden: true });
  const dire = (texte, genre = "info") => {
    element.textContent = texte || "";
    element.dataset.genre = genre;
    element.hidden = !texte;
  };
  return { element, dire };
}
