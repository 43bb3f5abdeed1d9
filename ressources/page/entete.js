// The header: the mode and the panels on the first row; listening, its state and the sound
// level, ending the exchange and starting a new one on the second; the status line below.
import { agir, appeler, annoncer, sansErreur, surEvenement } from "./pont.js";
import { appliquerEtat, completerEtat, etat, surEtat } from "./etat.js";
import { signaler } from "./messages.js";
import { changer, el } from "./texte.js";
import { basculerPanneau, surPanneau } from "./panneaux.js";
import { ouvrirDebrief } from "./debrief.js";

export const MODES = [
  { cle: "commercial", titre: "Appel commercial" },
  { cle: "entretien", titre: "Entretien" },
  { cle: "recrutement", titre: "Entretien de recrutement" },
  { cle: "reunion", titre: "Réunion" },
];

const ETATS_ECOUTE = { ecoute: "en cours", pause: "en pause", veille: "en veille" };

function nouvelEchange(raison) {
  const e = etat();
  if (e && e.ecoute === "pause") completerEtat({ ecoute: "veille" });
  annoncer("page:echange", raison);
}

// The mode menu. Changing the mode starts a new exchange, so it happens only on a deliberate
// choice (a click, Enter or Space on an item): moving through the items with the arrow keys
// changes nothing, and Escape, Tab or a click elsewhere closes the menu as it was.
function menuModes(choisir) {
  const titre = el("span", { classe: "mode-titre" });
  const bouton = el(
    "button",
    {
      type: "button",
      id: "choix-mode",
      classe: "choix-mode",
      "aria-haspopup": "menu",
      "aria-expanded": "false",
      "aria-controls": "menu-modes",
      title: "Changer de mode commence un nouvel échange",
    },
    el("span", { classe: "vh", texte: "Mode : " }),
    titre,
    el("span", { classe: "fleche", "aria-hidden": "true", texte: "▾" }),
  );
  const items = MODES.map((m) =>
    el("button", {
      type: "button",
      role: "menuitemradio",
      classe: "mode-item",
      tabindex: "-1",
      "aria-checked": "false",
      dataset: { mode: m.cle },
      texte: m.titre,
      onclick: () => {
        fermer(true);
        choisir(m.cle);
      },
    }),
  );
  const menu = el("div", { id: "menu-modes", classe: "menu-modes", role: "menu", "aria-label": "Mode", hidden: true }, items);

  function ouvrir() {
    menu.hidden = false;
    bouton.setAttribute("aria-expanded", "true");
    (items.find((i) => i.getAttribute("aria-checked") === "true") ?? items[0]).focus();
  }
  function fermer(rendreFocus) {
    if (menu.hidden) return;
    menu.hidden = true;
    bouton.setAttribute("aria-expanded", "false");
    if (rendreFocus) bouton.focus();
  }

  bouton.addEventListener("click", () => (menu.hidden ? ouvrir() : fermer(true)));
  bouton.addEventListener("keydown", (evt) => {
    if (evt.key === "ArrowDown" || evt.key === "ArrowUp") {
      evt.preventDefault();
      ouvrir();
    }
  });
  menu.addEventListener("keydown", (evt) => {
    const i = items.indexOf(document.activeElement);
    const cible = { ArrowDown: i + 1, ArrowUp: i - 1, Home: 0, End: items.length - 1 }[evt.key];
    if (cible !== undefined) {
      evt.preventDefault();
      items[(cible + items.length) % items.length].focus();
    } else if (evt.key === "Escape") {
      evt.preventDefault();
      fermer(true);
    } else if (evt.key === "Tab") fermer(false);
  });
  document.addEventListener("pointerdown", (evt) => {
    if (!bouton.contains(evt.target) && !menu.contains(evt.target)) fermer(false);
  });

  function montrer(mode) {
    const m = MODES.find((x) => x.cle === mode);
    titre.textContent = m ? m.titre : "Mode";
    bouton.dataset.mode = mode ?? "";
    for (const item of items) item.setAttribute("aria-checked", String(item.dataset.mode === mode));
  }
  montrer(null);
  return { element: el("div", { classe: "mode" }, bouton, menu), bouton, montrer };
}

export function monterEntete(racine) {
  const mode = menuModes(async (voulu) => {
    const avant = etat() && etat().mode;
    if (voulu === avant) return;
    await agir(mode.bouton, "", async () => {
      const e = sansErreur(appliquerEtat(await appeler("changer_mode", voulu)));
      if (e && e.mode !== avant) {
        nouvelEchange("mode");
        signaler(`Mode « ${e.titre} » : un nouvel échange commence.`);
      }
    });
  });
  const statut = el("p", { id: "statut", classe: "statut", role: "status", "aria-live": "polite" });
  const panneaux = el("button", {
    type: "button",
    id: "ouvrir-panneaux",
    classe: "bouton discret",
    "aria-expanded": "false",
    "aria-controls": "panneau",
    title: "Documents, packs, réglages et IA",
  }, el("span", { classe: "icone", "aria-hidden": "true", texte: "☰" }), " Panneaux");

  const etatEcoute = el("span", { classe: "etat-ecoute", texte: "…" });
  const interrupteur = el(
    "button",
    { type: "button", id: "interrupteur-ecoute", classe: "interrupteur", role: "switch", "aria-checked": "false" },
    el("span", { classe: "voyant", "aria-hidden": "true" }),
    el("span", { classe: "interrupteur-libelle", texte: "Écoute" }),
    " ",
    etatEcoute,
  );
  const jauge = el("span", { classe: "jauge-remplie" });
  const niveau = el("span", { classe: "jauge", role: "img", "aria-label": "Son de l'appel : silence" }, jauge);
  const terminer = el("button", {
    type: "button",
    id: "terminer",
    classe: "bouton",
    title: "Arrêter l'écoute et clore l'échange (son compte rendu se prépare)",
    texte: "Terminer",
  });
  const nouveau = el(
    "button",
    {
      type: "button",
      id: "nouvel-echange",
      classe: "bouton discret",
      title: "Commencer un nouvel échange, sans compte rendu",
      "aria-label": "Nouvel échange",
    },
    el("span", { classe: "long", texte: "Nouvel échange" }),
    el("span", { classe: "court", texte: "Nouveau" }),
  );

  racine.replaceChildren(
    el("div", { classe: "entete-ligne" }, mode.element, el("span", { classe: "espace" }), panneaux),
    el(
      "div",
      { classe: "entete-ligne entete-commandes" },
      interrupteur,
      niveau,
      el("span", { classe: "espace" }),
      terminer,
      nouveau,
    ),
    statut,
  );

  interrupteur.addEventListener("click", () =>
    agir(interrupteur, "", async () => {
      const mot = await appeler("ecoute", !(etat() && etat().ecoute === "ecoute"));
      completerEtat({ ecoute: mot });
    }),
  );

  terminer.addEventListener("click", () =>
    agir(terminer, "", async () => {
      const identifiant = await appeler("terminer");
      completerEtat({ ecoute: "veille" });
      nouvelEchange("terminer");
      // The debrief screen says itself that the debrief is being written.
      if (identifiant) ouvrirDebrief(identifiant);
      else signaler("Échange terminé. Il était trop court pour un compte rendu.");
    }),
  );

  nouveau.addEventListener("click", () =>
    agir(nouveau, "", async () => {
      await appeler("nouvel_echange");
      nouvelEchange("nouveau");
      signaler("Nouvel échange commencé.");
    }),
  );

  panneaux.addEventListener("click", () => basculerPanneau());
  surPanneau((nom) => panneaux.setAttribute("aria-expanded", String(Boolean(nom))));

  surEtat((e) => {
    mode.montrer(e.mode);
    const mot = e.ecoute in ETATS_ECOUTE ? e.ecoute : "veille";
    interrupteur.setAttribute("aria-checked", String(mot === "ecoute"));
    interrupteur.dataset.etat = mot;
    racine.dataset.ecoute = mot;
    etatEcoute.textContent = ETATS_ECOUTE[mot];
    if (mot !== "ecoute") montrerNiveau(0, "silence");
  });

  function montrerNiveau(valeur, mot) {
    const n = Math.min(1, Math.max(0, Number(valeur) || 0));
    const entendu = mot === "voix" || mot === "son" ? mot : "silence";
    changer(jauge, { style: { transform: `scaleX(${n})` } });
    changer(niveau, {
      dataset: { etat: entendu },
      attributs: { "aria-label": `Son de l'appel : ${entendu}, ${Math.round(n * 100)} %` },
    });
  }
  surEvenement("son", (v) => montrerNiveau(v && v.niveau, v && v.etat));
  surEvenement("statut", (texte) => {
    statut.textContent = String(texte ?? "");
    statut.title = statut.textContent;
  });
}
