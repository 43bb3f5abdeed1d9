// The input line: a question, a note ("+" first) or a recipe ("/" first). What became of it
// is said just above the line, in a few words, for a few seconds.
import { ECHEC, agir, appeler } from "./pont.js";
import { etat } from "./etat.js";
import { ajouter, el, vider } from "./texte.js";
import { zoneMessages } from "./messages.js";
import { boutonPanneau } from "./panneaux.js";

const RECETTES = "/resume, /actions, /mail, /questions, /coach ou /rate";
const DUREE_RETOUR_MS = 6000;

const connecter = () => boutonPanneau("Connecter une IA", "connexion");

// What the page says for each result of `demander`.
export function retour(mot, ligne) {
  const t = ligne.trim();
  switch (mot) {
    case "note":
      return t.slice(1).trim()
        ? { texte: "Note ajoutée au journal de l'échange." }
        : { texte: "Note vide : écris ton texte après le +.", garder: true };
    case "recette":
      return { texte: "Recette lancée : sa réponse s'affichera en haut dans un instant." };
    case "recettes":
      return { texte: `Recette inconnue. Essaie ${RECETTES}.`, garder: true };
    case "sans_ia":
      return { texte: "Les recettes ont besoin d'une IA : connecte-en une.", action: connecter, garder: true };
    case "vide":
      return {
        texte: "Rien à reprendre : l'échange n'a pas encore commencé. Lance l'écoute, ou écris une note avec +.",
        garder: true,
      };
    case "fiche":
      return { texte: "Réponse trouvée dans tes fiches : elle s'affiche en haut." };
    case "document":
      return { texte: "Passage trouvé dans tes documents : il s'affiche en haut." };
    case "rien":
      return {
        texte: "Rien trouvé dans tes fiches ni tes documents. Avec une IA connectée, elle répondrait.",
        action: connecter,
      };
    default:
      return { texte: "Question envoyée à l'IA : sa réponse s'affichera en haut." };
  }
}

function aide(ligne) {
  const t = ligne.trimStart();
  if (t.startsWith("+")) return "Entrée : la note est écrite dans le journal de l'échange.";
  if (t.startsWith("/")) return `Recettes : ${RECETTES}.`;
  const e = etat();
  if (e && !e.ia) return "Entrée : cherche la réponse dans tes fiches et tes documents.";
  return "Entrée : pose la question à l'IA. + pour une note, / pour une recette.";
}

export function monterSaisie(racine) {
  const champ = el("input", {
    id: "ligne",
    classe: "ligne-saisie",
    type: "text",
    autocomplete: "off",
    spellcheck: "true",
    enterkeyhint: "send",
    placeholder: "Question, + note ou / recette",
    "aria-describedby": "retour-saisie",
  });
  const envoyer = el("button", { type: "submit", classe: "bouton", texte: "Envoyer" });
  const bulle = el("div", { id: "retour-saisie", classe: "retour-saisie", role: "status", hidden: true });
  const formulaire = el(
    "form",
    { classe: "saisie-ligne", "aria-label": "Question, note ou recette" },
    el("label", { classe: "vh", for: "ligne", texte: "Question, note (commence par +) ou recette (commence par /)" }),
    champ,
    envoyer,
  );
  // Shown with the notices, under them, so that neither hides the other.
  zoneMessages().append(bulle);
  racine.replaceChildren(formulaire);

  let minuterie = null;
  function dire(texte, { action = null, duree = DUREE_RETOUR_MS, genre = "retour" } = {}) {
    clearTimeout(minuterie);
    ajouter(vider(bulle), el("p", { texte }), action && action());
    bulle.dataset.genre = genre;
    bulle.hidden = false;
    if (duree) minuterie = setTimeout(() => (bulle.hidden = true), duree);
  }

  champ.addEventListener("input", () => {
    if (champ.value.trim()) dire(aide(champ.value), { duree: 0, genre: "aide" });
    else bulle.hidden = true;
  });
  champ.addEventListener("blur", () => {
    if (bulle.dataset.genre === "aide") bulle.hidden = true;
  });
  champ.addEventListener("keydown", (evt) => {
    if (evt.key === "Escape" && champ.value) {
      evt.preventDefault();
      champ.value = "";
      bulle.hidden = true;
    }
  });

  formulaire.addEventListener("submit", async (evt) => {
    evt.preventDefault();
    const ligne = champ.value;
    if (!ligne.trim()) return;
    const mot = await agir(envoyer, "", () => appeler("demander", ligne));
    if (mot === ECHEC) {
      bulle.hidden = true; // the notice says why; the line stays, to send again
      return;
    }
    const r = retour(mot, ligne);
    if (!r.garder && champ.value === ligne) champ.value = "";
    dire(r.texte, { action: r.action });
  });
}
