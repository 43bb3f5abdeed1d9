// The page's side of the bridge: calls into the application, and the page events that the
// application sends through the global `recevoir(genre, valeur)` of interface.html.
import { signaler } from "./messages.js";

const ATTENTE_PONT_MS = 15000;

// What each call was doing, to say which action failed.
const LIBELLES = {
  etat: "La lecture de l'état de l'application",
  ecoute: "Le changement d'écoute",
  demander: "L'envoi de ta ligne",
  terminer: "La fin de l'échange",
  nouvel_echange: "Le nouvel échange",
  changer_mode: "Le changement de mode",
  accueil_fait: "La fin de la visite",
  reglage: "L'enregistrement du réglage",
  connexion: "La vérification des IA",
  utiliser: "Le changement d'IA",
  cle_api: "Le changement d'IA",
  configurer_compatible: "Le changement d'IA",
  lister_modeles: "La liste des modèles",
  installer_claude_code: "Le lancement de Claude Code",
  connecter_claude_code: "Le lancement de Claude Code",
  ouvrir_lien: "L'ouverture du lien",
  micros: "La recherche des micros",
  reactiver_appels: "La réactivation des alertes",
  document: "L'affichage du document",
  ajouter_document: "L'ajout de documents",
  choisir_documents: "L'ajout de documents",
  retirer_document: "Le retrait du document",
  remettre_documents: "La remise du document",
  ouvrir: "L'ouverture",
  ouvrir_dossier: "L'ouverture",
  recharger: "La relecture des documents",
  packs: "Les packs",
  ajouter_pack: "Les packs",
  a_valider: "La lecture des réponses à valider",
  valider: "La validation de la réponse",
  ignorer: "Le retrait de la réponse",
  historique: "La lecture de l'historique",
  echange: "La lecture de l'échange",
  supprimer_echange: "La suppression de l'échange",
  tout_effacer: "L'effacement de l'historique",
  ouvrir_historique: "L'ouverture du dossier des journaux",
  demander_historique: "La question sur tes échanges",
  mots_cles: "Le condensé en mots-clés",
  debrief: "La lecture du débrief",
  refaire_debrief: "Le nouveau débrief",
  cocher: "L'enregistrement de la tâche",
  ouvrir_debrief: "L'ouverture du débrief",
};

let pret = null;

// Resolves with the bridge once the window has given it (its `pywebviewready` event).
// Without a bridge after a while, rejects; the next call waits again. The toolkit first
// makes `pywebview.api` empty, and the page may run before it adds the methods: the bridge
// is there once it has them.
export function pontPret() {
  if (!pret) {
    pret = new Promise((resoudre, rejeter) => {
      const verifier = () => {
        const api = window.pywebview && window.pywebview.api;
        if (!(api && typeof api.etat === "function")) return false;
        clearTimeout(minuterie);
        window.removeEventListener("pywebviewready", verifier);
        resoudre(api);
        return true;
      };
      const minuterie = setTimeout(() => {
        window.removeEventListener("pywebviewready", verifier);
        pret = null;
        rejeter(new Error("l'application ne répond pas"));
      }, ATTENTE_PONT_MS);
      if (!verifier()) window.addEventListener("pywebviewready", verifier);
    });
  }
  return pret;
}

function raison(erreur) {
  const texte = String((erreur && erreur.message) || erreur || "").trim();
  return texte.replace(/[.\s]+$/, "");
}

function echec(nom, erreur) {
  const motif = raison(erreur);
  signaler(
    `${LIBELLES[nom] ?? "L'action demandée"} n'a pas abouti${motif ? ` : ${motif}` : ""}. ` +
      "Réessaie ; si cela recommence, redémarre l'application.",
    "erreur",
  );
  const e = erreur instanceof Error ? erreur : new Error(motif || nom);
  e.signale = true;
  return e;
}

// Calls the application's method `nom` with positional arguments; resolves with its result.
// A failed call shows a notice and rejects (the notice is already shown: callers only catch).
export async function appeler(nom, ...args) {
  let api;
  try {
    api = await pontPret();
  } catch (e) {
    throw echec(nom, e);
  }
  if (typeof api[nom] !== "function") throw echec(nom, new Error("fonction absente de cette version"));
  try {
    return await api[nom](...args);
  } catch (e) {
    throw echec(nom, e);
  }
}

// A result that carries the application's own reason for not doing what was asked ({erreur}):
// that sentence is shown as it stands, and the call then counts as failed.
export function sansErreur(resultat) {
  if (resultat && typeof resultat === "object" && typeof resultat.erreur === "string") {
    signaler(resultat.erreur, "erreur");
    const e = new Error(resultat.erreur);
    e.signale = true;
    throw e;
  }
  return resultat;
}

// The value of a call that failed (its notice is already shown).
export const ECHEC = Symbol("echec");

// A call whose failure the bridge has already shown: ECHEC instead of a rejection.
export async function essayer(promesse) {
  try {
    return await promesse;
  } catch (e) {
    if (e && e.signale) return ECHEC;
    throw e;
  }
}

// Runs fonction() for a control, one run at a time, the control saying `enCours` meanwhile
// (when given) and being busy. It is not disabled, so that it keeps the keyboard focus, and
// it is always given back. Gives fonction's result, or ECHEC when a bridge call in it failed
// or when the control was busy already.
export async function agir(element, enCours, fonction) {
  if (element.getAttribute("aria-busy") === "true") return ECHEC;
  const texte = element.textContent;
  element.setAttribute("aria-busy", "true");
  if (enCours) element.textContent = enCours;
  try {
    return await essayer(fonction());
  } finally {
    element.setAttribute("aria-busy", "false");
    if (enCours) element.textContent = texte;
  }
}

const abonnes = new Map();

// fonction(valeur, genre) for each page event of that genre; returns the unsubscription.
export function surEvenement(genre, fonction) {
  if (!abonnes.has(genre)) abonnes.set(genre, new Set());
  abonnes.get(genre).add(fonction);
  return () => abonnes.get(genre).delete(fonction);
}

// Hands one event to its subscribers; page-internal events use genres with a ":".
export function annoncer(genre, valeur) {
  for (const fonction of [...(abonnes.get(genre) ?? [])]) {
    try {
      fonction(valeur, genre);
    } catch (e) {
      console.error(e);
    }
  }
}

// Called once every screen has subscribed: the events that waited in interface.html are
// handed over in order, and later ones go straight to their subscribers.
export function demarrerEvenements() {
  window.distribuerEvenement = annoncer;
  for (const [genre, valeur] of window.evenementsEnAttente.splice(0)) annoncer(genre, valeur);
}
