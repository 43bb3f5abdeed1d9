// The page state (what `etat()` returns), kept here so that every screen draws from the
// same one: the last state received, and who wants to know when it changes.
import { appeler, sansErreur } from "./pont.js";

let dernier = null;
const abonnes = new Set();

export function etat() {
  return dernier;
}

// fonction(etat) now when a state is known, then at every change; returns the unsubscription.
export function surEtat(fonction) {
  abonnes.add(fonction);
  if (dernier) fonction(dernier);
  return () => abonnes.delete(fonction);
}

function prevenir() {
  for (const fonction of [...abonnes]) {
    try {
      fonction(dernier);
    } catch (e) {
      console.error(e);
    }
  }
}

// For the results of the methods that return the page state (with or without added keys).
export function appliquerEtat(e) {
  if (e && typeof e === "object" && "reglages" in e) {
    dernier = e;
    prevenir();
  }
  return e;
}

export function rafraichir() {
  return appeler("etat").then(appliquerEtat);
}

// `reglage` returns nothing, or the reason why the value was not kept: the local copy takes
// the value once the application has it.
export function changerReglage(cle, valeur) {
  return appeler("reglage", cle, valeur).then((r) => {
    sansErreur(r);
    if (dernier) {
      dernier = { ...dernier, reglages: { ...dernier.reglages, [cle]: valeur } };
      prevenir();
    }
  });
}

// A few keys of the state known before the next `etat()` (an `ecoute` event, a finished tour).
export function completerEtat(cles) {
  if (!dernier) return;
  dernier = { ...dernier, ...cles };
  prevenir();
}
