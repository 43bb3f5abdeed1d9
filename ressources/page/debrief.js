// The debrief of one exchange, over the live screen: the wait while it is written, then every
// section of its report in the report's order, the to-dos to tick, the mail to copy, and the
// offer to redo it as another type of exchange.
import { ECHEC, agir, appeler, essayer, surEvenement } from "./pont.js";
import { el, vider } from "./texte.js";
import { signaler } from "./messages.js";
import { fermerPanneau, ouvrirPanneau, panneauOuvert, surPanneau } from "./panneaux.js";
import { MODES } from "./entete.js";
import { section } from "./volet.js";

const HUMEURS = { 1: "fermé", 2: "réservé", 3: "neutre", 4: "intéressé", 5: "enthousiaste" };

const VERDICTS = {
  solide: "Solide",
  moyen: "Moyen",
  a_retravailler: "À retravailler",
  non_capte: "Non captée",
  fiche: "Fiche montrée",
  document: "Document montré",
  ia: "Réponse de l'IA",
  sans_fiche: "Sans fiche",
  posee: "Posée",
};

const COPIE_AFFICHEE_MS = 4000;

let ecran = null;
let ouvert = null; // identifier of the exchange shown, or null
let retour = null; // the panel that the screen was opened from, given back when it closes
let attente = null; // {identifiant, evenements, enVol} while its debrief is being written
// Debriefs still being written when their screen was closed: their end is told in a notice.
const enFond = new Set();

function texte(v) {
  return typeof v === "string" ? v : v === undefined || v === null ? "" : String(v);
}

function liste(v) {
  return Array.isArray(v) ? v : [];
}

// A text of the report, or an element for what it holds, may be empty: nothing then.
function rempli(v) {
  if (Array.isArray(v)) return v.length > 0;
  if (v && typeof v === "object") return Object.keys(v).length > 0;
  return Boolean(v);
}

function titreDeMode(cle) {
  return (MODES.find((m) => m.cle === cle) || {}).titre || cle;
}

function puces(elements, classe = "debrief-liste") {
  return el("ul", { classe }, elements.map((e) => el("li", {}, e)));
}

// A section that the report shows only when it has something (its heading included).
function siRempli(titre, elements) {
  return rempli(elements) ? section(titre, puces(elements.map(texte))) : null;
}

function echelles(d) {
  const parts = [];
  const note = Number(d.note);
  if (d.note !== null && d.note !== undefined && d.note !== "" && Number.isFinite(note)) {
    parts.push(
      el(
        "span",
        { classe: "debrief-echelle", title: "Qualité de tes réponses, de 0 à 10" },
        "Note ",
        el("strong", { texte: `${note}/10` }),
      ),
    );
  }
  const humeur = Math.round(Number(d.humeur));
  if (HUMEURS[humeur]) {
    parts.push(
      el(
        "span",
        { classe: "debrief-echelle", title: "De 1 fermé à 5 enthousiaste" },
        d.mode === "reunion" ? "Climat " : "Humeur ",
        el("strong", { texte: `${humeur}/5` }),
        ` · ${HUMEURS[humeur]}`,
      ),
    );
  }
  return parts.length ? el("p", { classe: "debrief-echelles" }, parts) : null;
}

// Why this debrief was made on the machine, and what it counted.
function local(d) {
  if (d.sans_ia !== true) return null;
  const panne = texte(d.panne).trim();
  const pourquoi = panne
    ? `L'IA n'a pas répondu (${panne}) : ce débrief simple est fait sur ton ordinateur.`
    : "Aucune IA n'est connectée : ce débrief simple est fait sur ton ordinateur.";
  const chiffres = liste(d.chiffres)
    .filter((c) => Array.isArray(c) && c.length >= 2)
    .map(([n, libelle]) =>
      el("li", { classe: "debrief-chiffre" }, el("strong", { texte: texte(n) }), " ", texte(libelle)),
    );
  return el(
    "div",
    { classe: "debrief-local", dataset: { raison: panne ? "panne" : "sans_ia" } },
    el("p", { texte: pourquoi }),
    chiffres.length ? el("ul", { classe: "debrief-chiffres", "aria-label": "En chiffres" }, chiffres) : null,
  );
}

function notes(d) {
  const lesNotes = liste(d.notes);
  if (!lesNotes.length) return null;
  const ajouts = new Map();
  for (const n of liste(d.notes_enrichies)) {
    if (n && typeof n === "object") ajouts.set(texte(n.note), liste(n.ajouts));
  }
  return section(
    "Tes notes",
    puces(
      lesNotes.map((n) => {
        const en_plus = ajouts.get(texte(n)) || [];
        return [texte(n), en_plus.length ? puces(en_plus.map(texte), "debrief-ajouts") : null];
      }),
    ),
  );
}

function aFaire(identifiant, d) {
  const taches = liste(d.a_faire);
  const contenu = taches.length
    ? el(
        "ul",
        { classe: "debrief-taches" },
        taches.map((t, index) => {
          const tache = t && typeof t === "object" ? t : { texte: t };
          const case_ = el("input", { type: "checkbox", checked: Boolean(tache.fait) });
          case_.addEventListener("change", async () => {
            const fait = case_.checked;
            const r = await essayer(appeler("cocher", identifiant, index, fait));
            if (r === ECHEC) case_.checked = !fait;
          });
          const libelle = el("label", { classe: "debrief-tache" }, case_, el("span", { texte: texte(tache.texte) }));
          return el("li", {}, libelle);
        }),
      )
    : el("p", { classe: "volet-note", texte: "Rien à faire après cet échange." });
  return section("À faire", contenu);
}

function ameliorations(d) {
  const items = liste(d.ameliorations).filter((a) => a !== null && a !== undefined);
  if (!items.length) return null;
  const lignes = items.map((a) => {
    if (typeof a !== "object") return texte(a);
    const comment = texte(a.comment);
    return [el("strong", { texte: texte(a.point) }), ...(comment ? [" : ", comment] : [])];
  });
  return section("À améliorer", puces(lignes));
}

function questions(d) {
  // A question given as a bare text is shown as the report shows it: the question alone.
  const items = liste(d.questions)
    .filter((q) => q !== null && q !== undefined)
    .map((q) => (typeof q === "object" ? q : { question: q, seule: true }));
  if (!items.length) return null;
  if (d.mode === "reunion") return section("Questions posées", puces(items.map((q) => texte(q.question))));
  return section(
    "Questions et réponses",
    el(
      "ol",
      { classe: "debrief-questions" },
      items.map((q) => {
        const verdict = texte(q.verdict);
        const reponse = texte(q.ma_reponse);
        const question = el("p", { classe: "debrief-question-texte", texte: texte(q.question) });
        if (q.seule) return el("li", { classe: "debrief-question" }, question);
        return el(
          "li",
          { classe: "debrief-question", dataset: { verdict } },
          question,
          el(
            "p",
            { classe: "debrief-reponse" },
            verdict ? el("span", { classe: "pastille", texte: VERDICTS[verdict] || verdict }) : null,
            " ",
            // An answer not caught says so once, by its verdict.
            reponse || verdict !== "non_capte"
              ? el("span", { texte: reponse || "réponse non captée" })
              : null,
          ),
          rempli(q.conseil) ? el("p", { classe: "debrief-conseil", texte: texte(q.conseil) }) : null,
        );
      }),
    ),
  );
}

async function copier(contenu) {
  try {
    await navigator.clipboard.writeText(contenu);
    return true;
  } catch {
    // Without the asynchronous clipboard (a page not seen as secure), the old way.
    const zone = el("textarea", { classe: "vh", readonly: true });
    zone.value = contenu;
    document.body.append(zone);
    zone.select();
    let fait = false;
    try {
      fait = document.execCommand("copy");
    } catch {
      fait = false;
    }
    zone.remove();
    return fait;
  }
}

function mail(d) {
  if (!rempli(d.mail) || typeof d.mail !== "object") return null;
  const objet = texte(d.mail.objet);
  const corps = texte(d.mail.corps);
  const dit = el("span", { classe: "debrief-copie", role: "status" });
  let minuterie = null;
  const bouton = el("button", {
    type: "button",
    classe: "bouton discret",
    texte: "Copier le mail",
    onclick: async () => {
      const ok = await copier(objet ? `Objet : ${objet}\n\n${corps}` : corps);
      dit.textContent = ok
        ? "Mail copié : colle-le dans ta messagerie."
        : "La copie n'a pas marché : sélectionne le texte puis Ctrl+C.";
      dit.dataset.genre = ok ? "ok" : "erreur";
      clearTimeout(minuterie);
      minuterie = setTimeout(() => (dit.textContent = ""), COPIE_AFFICHEE_MS);
    },
  });
  return section(
    d.mode === "reunion" ? "Mail de compte rendu" : "Mail de suivi",
    el("p", { classe: "debrief-objet" }, el("strong", { texte: "Objet : " }), objet),
    el("p", { classe: "debrief-corps", texte: corps }),
    el("div", { classe: "volet-ligne" }, bouton, dit),
  );
}

// The engine judged that the exchange was not of its declared type: redo it as another one.
function autreType(identifiant, d) {
  if (d.pas_ce_type !== true) return null;
  const actuel = d.mode;
  const boutons = MODES.filter((m) => m.cle !== actuel).map((m) => {
    const b = el("button", {
      type: "button",
      classe: "bouton discret",
      dataset: { mode: m.cle },
      texte: m.titre,
      onclick: () => agir(b, "…", () => refaire(identifiant, m.cle)),
    });
    return b;
  });
  return el(
    "div",
    { classe: "debrief-autre-type", role: "group", "aria-label": "Refaire le débrief comme un autre type d'échange" },
    el("p", {
      texte: actuel
        ? `Cet échange ne ressemble pas à un échange « ${titreDeMode(actuel)} ». Refaire le débrief comme :`
        : "Cet échange ne ressemble pas au type annoncé. Refaire le débrief comme :",
    }),
    el("div", { classe: "volet-ligne" }, boutons),
  );
}

function dessinerPret(identifiant, d) {
  const ouvrirFichier = el("button", {
    type: "button",
    classe: "bouton discret",
    texte: "Ouvrir le fichier",
    title: "Ouvrir le débrief avec l'application des fichiers Markdown",
  });
  ouvrirFichier.addEventListener("click", () =>
    agir(ouvrirFichier, "", () => appeler("ouvrir_debrief", identifiant)),
  );
  const quand = texte(d.genere_le);
  return [
    el(
      "div",
      { classe: "debrief-tete-texte" },
      el("h2", { classe: "volet-titre debrief-titre", tabindex: "-1", texte: texte(d.titre).trim() || "Débrief" }),
      quand ? el("p", { classe: "volet-note", texte: `Écrit le ${quand}` }) : null,
      echelles(d),
    ),
    local(d),
    autreType(identifiant, d),
    section("Résumé", el("p", { classe: "debrief-resume", texte: texte(d.resume) })),
    notes(d),
    rempli(d.prochaine_etape) ? section("Prochaine étape", el("p", { texte: texte(d.prochaine_etape) })) : null,
    siRempli("Décisions", liste(d.decisions)),
    aFaire(identifiant, d),
    section(
      "Ce qui a été dit",
      liste(d.points_cles).length
        ? puces(liste(d.points_cles).map(texte))
        : el("p", { classe: "volet-note", texte: "Rien de marquant n'a été relevé." }),
    ),
    siRempli("Idées évoquées", liste(d.idees)),
    siRempli("Questions ouvertes", liste(d.questions_ouvertes)),
    questions(d),
    ameliorations(d),
    siRempli("Signaux", liste(d.signaux)),
    mail(d),
    el("div", { classe: "volet-ligne debrief-outils" }, ouvrirFichier),
  ];
}

function corps() {
  return ecran.querySelector(".debrief-corps-ecran");
}

function montrer(...contenu) {
  vider(corps()).append(...contenu.flat().filter(Boolean));
}

function montrerAttente() {
  montrer(
    el(
      "div",
      { classe: "debrief-attente", role: "status" },
      el("span", { classe: "debrief-roue", "aria-hidden": "true" }),
      el("p", {
        texte: "Le débrief se prépare… Il s'affiche ici dès qu'il est prêt ; tu peux revenir au direct en attendant.",
      }),
    ),
  );
}

function montrerErreur(identifiant, phrase) {
  const reessayer = el("button", { type: "button", classe: "bouton", texte: "Réessayer" });
  reessayer.addEventListener("click", () => agir(reessayer, "…", () => charger(identifiant, "debrief")));
  montrer(
    el(
      "div",
      { classe: "debrief-erreur", role: "alert" },
      el("p", { texte: phrase }),
      el("div", { classe: "volet-ligne" }, reessayer),
    ),
  );
}

// Asks for the debrief (`debrief`, or `refaire_debrief` with a mode) and shows what comes back.
// A debrief under way is waited for: its end event asks again. An end event that comes while
// the call is on its way makes the answer "en_cours" stale, so the call is made once more.
async function charger(identifiant, methode, ...args) {
  const vus = attente && attente.identifiant === identifiant ? attente.evenements : 0;
  attente = { identifiant, evenements: vus, enVol: true };
  if (!corps().querySelector(".debrief-attente")) montrerAttente();
  const r = await essayer(appeler(methode, identifiant, ...args));
  if (ouvert !== identifiant) return;
  if (attente) attente.enVol = false;
  if (r === ECHEC || !r || typeof r !== "object") {
    attente = null;
    montrerErreur(identifiant, "Le débrief n'a pas pu être lu. Réessaie dans un instant.");
    return;
  }
  if (r.etat === "pret" && r.debrief && typeof r.debrief === "object") {
    attente = null;
    montrer(dessinerPret(identifiant, r.debrief));
    ecran.querySelector(".debrief-titre")?.focus();
  } else if (r.etat === "trop_court") {
    attente = null;
    montrer(
      el("p", {
        classe: "etat-vide",
        texte: "Cet échange était trop court pour un débrief : il faut au moins deux lignes au journal.",
      }),
    );
  } else if (attente && attente.evenements !== vus) {
    charger(identifiant, "debrief");
  }
}

function refaire(identifiant, mode) {
  montrerAttente();
  return charger(identifiant, "refaire_debrief", mode);
}

function couvrir(oui) {
  for (const id of ["direct", "saisie"]) document.getElementById(id).inert = oui;
}

export function fermerDebrief() {
  if (!ouvert) return;
  if (attente) enFond.add(attente.identifiant);
  ouvert = null;
  attente = null;
  ecran.hidden = true;
  vider(corps());
  if (retour) {
    // The panel gives the focus back, when it closes, to what had it when it opened.
    document.getElementById("ouvrir-panneaux")?.focus();
    ouvrirPanneau(retour);
  }
  else if (!panneauOuvert()) couvrir(false);
  retour = null;
}

// Shows the debrief of the exchange `identifiant` (waiting for it when it is being written);
// `depuis`, a panel's name, is where its back button leads.
export function ouvrirDebrief(identifiant, depuis = null) {
  if (panneauOuvert()) fermerPanneau();
  retour = depuis;
  const fermer = ecran.querySelector(".debrief-fermer");
  fermer.textContent = depuis === "historique" ? "← Historique" : "← Direct";
  fermer.title = depuis === "historique" ? "Revenir à l'historique (Échap)" : "Revenir au direct (Échap)";
  if (attente && attente.identifiant !== String(identifiant)) enFond.add(attente.identifiant);
  ouvert = String(identifiant);
  enFond.delete(ouvert);
  attente = null;
  ecran.hidden = false;
  couvrir(true);
  montrerAttente();
  fermer.focus();
  return charger(ouvert, "debrief");
}

// The history's reader leaves an empty place for the link to an exchange's debrief.
function lierHistorique() {
  const panneau = document.getElementById("panneau");
  const remplir = () => {
    for (const place of panneau.querySelectorAll(".histo-lien-debrief[data-echange]:empty")) {
      const identifiant = place.dataset.echange;
      place.append(
        el("button", {
          type: "button",
          classe: "bouton discret",
          texte: "Voir le débrief",
          onclick: () => ouvrirDebrief(identifiant, "historique"),
        }),
      );
    }
  };
  new MutationObserver(remplir).observe(panneau, { childList: true, subtree: true });
}

function surFin(valeur, genre) {
  const identifiant = valeur && typeof valeur === "object" ? String(valeur.id ?? "") : "";
  if (enFond.delete(identifiant) && identifiant !== ouvert) {
    if (genre === "debrief_fin") signaler("Un débrief est prêt : retrouve-le dans l'Historique.");
    else signaler("Un débrief n'a pas pu être écrit : ouvre-le depuis l'Historique pour réessayer.", "erreur");
    return;
  }
  if (!ouvert || identifiant !== ouvert || !attente || attente.identifiant !== identifiant) return;
  attente.evenements += 1;
  if (genre === "debrief_erreur") {
    attente = null;
    montrerErreur(
      identifiant,
      "Le débrief n'a pas pu être écrit. Réessaie ; si cela recommence, redémarre l'application.",
    );
  } else if (!attente.enVol) {
    charger(identifiant, "debrief");
  }
}

export function monterDebrief() {
  const fermer = el(
    "button",
    {
      type: "button",
      classe: "bouton discret debrief-fermer",
      title: "Revenir au direct (Échap)",
      onclick: fermerDebrief,
    },
    "← Direct",
  );
  ecran = el(
    "section",
    { id: "debrief", classe: "panneau debrief", hidden: true, "aria-label": "Débrief" },
    el("div", { classe: "panneau-tete" }, fermer, el("span", { classe: "debrief-nom", texte: "Débrief" })),
    el("div", { classe: "panneau-corps debrief-corps-ecran" }),
  );
  document.querySelector(".coque").append(ecran);
  ecran.addEventListener("keydown", (evt) => {
    if (evt.key === "Escape" && !evt.defaultPrevented) {
      evt.preventDefault();
      fermerDebrief();
    }
  });
  // A panel opened and closed over the debrief gives the live screen back to the keyboard.
  surPanneau((nom) => {
    if (!nom && ouvert) couvrir(true);
  });
  surEvenement("debrief_fin", surFin);
  surEvenement("debrief_erreur", surFin);
  lierHistorique();
}
