// The shell: mounts the screens, takes the page events that waited, reads the page state,
// and keeps what holds for the whole page (theme, text size, no navigation).
import { completerEtat, rafraichir, surEtat } from "./etat.js";
import { demarrerEvenements, surEvenement } from "./pont.js";
import { el } from "./texte.js";
import { monterEntete } from "./entete.js";
import { monterDirect } from "./direct.js";
import { monterSaisie } from "./saisie.js";
import { monterAccueil } from "./accueil.js";
import { monterPanneaux } from "./panneaux.js";
import { monterCompteur } from "./apprises.js";
import { monterDebrief } from "./debrief.js";

const TAILLE_DEFAUT = 17;

function appliquerApparence(e) {
  const reglages = e.reglages || {};
  const racine = document.documentElement;
  racine.dataset.theme = reglages.theme === "sombre" ? "sombre" : "clair";
  const taille = Number(reglages.taille);
  const px = Number.isFinite(taille) && taille > 0 ? Math.min(28, Math.max(12, taille)) : TAILLE_DEFAUT;
  racine.style.setProperty("--taille", `${px}px`);
  document.title = e.titre ? `Tavelune · ${e.titre}` : "Tavelune";
}

// Nothing in the page navigates the window: links show their address as text, and a file
// dropped outside a drop zone does not replace the page.
function empecherNavigation() {
  const lien = (evt) => {
    if (evt.target instanceof Element && evt.target.closest("a")) evt.preventDefault();
  };
  document.addEventListener("click", lien, true);
  document.addEventListener("auxclick", lien, true);
  document.addEventListener("dragover", (evt) => evt.preventDefault());
  document.addEventListener("drop", (evt) => evt.preventDefault());
  document.addEventListener("submit", (evt) => evt.preventDefault());
}

// The first reading of the state: its waiting and its failure say what happens next.
function chargement() {
  const direct = document.getElementById("direct");
  const bandeau = el("div", { classe: "bandeau-chargement", role: "status" });
  direct.prepend(bandeau);
  let enEchec = false;
  const essayer = () => {
    enEchec = false;
    bandeau.hidden = false;
    bandeau.replaceChildren(el("p", { texte: "Connexion à l'application…" }));
    rafraichir().then(
      () => bandeau.remove(),
      () => {
        enEchec = true;
        bandeau.replaceChildren(
          el("p", {
            texte: "L'application ne répond pas encore. Attends quelques secondes puis réessaie ; si rien ne change, redémarre Tavelune.",
          }),
          el("button", { type: "button", classe: "bouton", texte: "Réessayer", onclick: essayer }),
        );
      },
    );
  };
  window.addEventListener("pywebviewready", () => {
    if (enEchec) essayer();
  });
  essayer();
}

// The notices sit just above the input line, whatever its height (the text size setting).
function suivreLaSaisie(saisie) {
  new ResizeObserver(() => {
    document.documentElement.style.setProperty("--hauteur-saisie", `${saisie.offsetHeight}px`);
  }).observe(saisie);
}

function demarrer() {
  document.querySelector("#direct > .chargement")?.remove();
  empecherNavigation();
  surEtat(appliquerApparence);
  surEvenement("ecoute", (mot) => completerEtat({ ecoute: mot }));
  surEvenement("transcription", (t) => completerEtat({ transcription: t }));
  monterPanneaux();
  monterEntete(document.getElementById("entete"));
  monterCompteur(document.getElementById("entete"));
  monterDirect(document.getElementById("direct"));
  monterSaisie(document.getElementById("saisie"));
  suivreLaSaisie(document.getElementById("saisie"));
  monterAccueil(document.getElementById("direct"));
  monterDebrief();
  demarrerEvenements();
  chargement();
}

demarrer();
