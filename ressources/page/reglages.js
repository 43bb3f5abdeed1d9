// The settings. Each control saves its setting as soon as it changes (`reglage`), and shows
// again the stored value when the application refused it.
import { ECHEC, agir, appeler, essayer, sansErreur } from "./pont.js";
import { appliquerEtat, changerReglage, etat, surEtat } from "./etat.js";
import { el, vider } from "./texte.js";
import { bouton, ligneStatut, note, section } from "./volet.js";

const TAILLE = { min: 13, max: 26, defaut: 17 };
const reglages = (e) => (e && e.reglages) || {};

// The recogniser of one side of the conversation, as a sentence's end.
function decrireMoteur(c) {
  if (c.etat === "indisponible")
    return `${c.moteur} n'a pas pu être chargé, rien n'est transcrit jusqu'au prochain démarrage`;
  const car = c.raison ? `, car ${c.raison}` : "";
  return c.etat === "chargement" ? `${c.moteur}${car} (chargement en cours…)` : `${c.moteur}${car}`;
}

export function monter(conteneur) {
  // One function per control, each showing the stored value of its setting.
  const synchros = [];
  const synchroniser = () => {
    const e = etat();
    if (e) for (const s of synchros) s(e);
  };

  async function enregistrer(cle, valeur) {
    const r = await essayer(changerReglage(cle, valeur));
    if (r === ECHEC) {
      synchroniser();
      return false;
    }
    return true;
  }

  function caseACocher(cle, libelle, aide, lire) {
    const entree = el("input", { type: "checkbox", name: cle });
    entree.addEventListener("change", () => enregistrer(cle, entree.checked));
    synchros.push((e) => {
      entree.checked = lire(e);
    });
    return el(
      "label",
      { classe: "volet-case" },
      entree,
      el("span", {}, libelle, aide && el("span", { classe: "volet-note", texte: aide })),
    );
  }

  function choix(cle, legende, options, lire, apres) {
    const radios = options.map(([valeur]) => el("input", { type: "radio", name: cle, value: valeur }));
    for (const radio of radios) {
      radio.addEventListener("change", async () => {
        if (radio.checked && (await enregistrer(cle, radio.value)) && apres) apres(radio.value);
      });
    }
    synchros.push((e) => {
      const valeur = lire(e);
      for (const radio of radios) radio.checked = radio.value === valeur;
    });
    return el(
      "fieldset",
      { classe: "volet-choix" },
      el("legend", { texte: legende }),
      el("div", { classe: "volet-options" }, options.map(([, libelle], i) => el("label", {}, radios[i], libelle))),
    );
  }

  // --- during the call ----------------------------------------------------------------------
  const statutNom = ligneStatut();
  const nom = el("input", { type: "text", name: "interlocuteur_nom", autocomplete: "off", spellcheck: "false", placeholder: "Ex. : Martin, Société Durand" });
  nom.addEventListener("change", async () => {
    const valeur = nom.value.trim();
    if (await enregistrer("interlocuteur_nom", valeur)) {
      statutNom.dire(valeur ? `Enregistré : les réponses tiennent compte de tes échanges passés avec « ${valeur} ».` : "Enregistré : aucun interlocuteur nommé.", "ok");
    }
  });
  synchros.push((e) => {
    if (document.activeElement !== nom) nom.value = String(reglages(e).interlocuteur_nom ?? "");
  });

  const appel = section(
    "Pendant l'appel",
    caseACocher("auto", "Cartes et réponses automatiques", "Sans cela, les phrases sont notées mais rien ne s'affiche de lui-même.", (e) => reglages(e).auto !== false),
    choix("format", "Forme des réponses de l'IA", [["phrases", "Phrases"], ["mots_cles", "Mots-clés"]], (e) => (reglages(e).format === "mots_cles" ? "mots_cles" : "phrases")),
    choix(
      "registre",
      "Tutoiement ou vouvoiement",
      [["auto", "Comme l'interlocuteur"], ["vous", "Vouvoyer"], ["tu", "Tutoyer"]],
      (e) => (["vous", "tu"].includes(reglages(e).registre) ? reglages(e).registre : "auto"),
    ),
    el("label", { classe: "volet-champ" }, el("span", { texte: "Interlocuteur ou entreprise" }), nom),
    note("Valide avec Entrée. Les réponses reprennent ce qui a été dit lors des échanges précédents avec ce nom."),
    statutNom.element,
  );

  // --- microphone ---------------------------------------------------------------------------
  const listeMicros = el("select", { name: "micro_nom", "aria-label": "Micro utilisé", disabled: true }, el("option", { value: "", texte: "Recherche des micros…" }));
  const statutMicro = ligneStatut();
  async function chargerMicros() {
    statutMicro.dire("");
    const r = await essayer(appeler("micros"));
    if (r === ECHEC || !r) {
      vider(listeMicros).append(el("option", { value: "", texte: "Aucun micro trouvé" }));
      statutMicro.dire("Aucun micro n'a été trouvé. Branches-en un, puis rouvre ce panneau.", "erreur");
      return;
    }
    const noms = (Array.isArray(r.liste) ? r.liste : []).map(String);
    const actuel = String(r.actuel ?? "");
    const options = [el("option", { value: "", texte: r.defaut ? `Micro par défaut (${r.defaut})` : "Micro par défaut du système" })];
    for (const n of noms) options.push(el("option", { value: n, texte: n }));
    if (actuel && !noms.includes(actuel)) options.push(el("option", { value: actuel, texte: `${actuel} (débranché ?)` }));
    vider(listeMicros).append(...options);
    listeMicros.value = actuel;
    listeMicros.disabled = false;
  }
  listeMicros.addEventListener("change", async () => {
    if (await enregistrer("micro_nom", listeMicros.value)) statutMicro.dire("Micro changé.", "ok");
  });
  synchros.push((e) => {
    const voulu = String(reglages(e).micro_nom ?? "");
    if (!listeMicros.disabled && [...listeMicros.options].some((o) => o.value === voulu)) listeMicros.value = voulu;
  });

  const micro = section(
    "Micro",
    caseACocher("micro", "Transcrire aussi ma voix", "Ton côté de l'échange apparaît dans la transcription pendant l'écoute.", (e) => reglages(e).micro !== false),
    el("label", { classe: "volet-champ" }, el("span", { texte: "Micro utilisé" }), listeMicros),
    statutMicro.element,
  );

  // --- display ------------------------------------------------------------------------------
  const taille = el("input", { type: "range", name: "taille", min: TAILLE.min, max: TAILLE.max, step: 1 });
  const valeurTaille = el("output", { classe: "reglages-valeur" });
  const lireTaille = (e) => {
    const n = Math.round(Number(reglages(e).taille));
    return Number.isFinite(n) && n > 0 ? Math.min(TAILLE.max, Math.max(TAILLE.min, n)) : TAILLE.defaut;
  };
  taille.addEventListener("input", () => {
    valeurTaille.textContent = taille.value;
  });
  taille.addEventListener("change", () => enregistrer("taille", Number(taille.value)));
  synchros.push((e) => {
    taille.value = String(lireTaille(e));
    valeurTaille.textContent = taille.value;
  });

  const affichage = section(
    "Affichage",
    choix("theme", "Thème", [["clair", "Clair"], ["sombre", "Sombre"]], (e) => (reglages(e).theme === "sombre" ? "sombre" : "clair")),
    el("label", { classe: "volet-champ" }, el("span", {}, "Taille du texte : ", valeurTaille), taille),
    caseACocher("epingle", "Garder la fenêtre au-dessus des autres", null, (e) => reglages(e).epingle !== false),
  );

  // --- transcription ------------------------------------------------------------------------
  const statutTranscription = ligneStatut();
  // The recogniser that runs now, which is not always the one chosen.
  const enService = el("p", { classe: "volet-note reglages-en-service", role: "status" });
  synchros.push((e) => {
    const t = e.transcription;
    if (!t || !t.lui || !t.moi) {
      enService.hidden = true;
      return;
    }
    enService.hidden = false;
    const cotes = [t.lui, t.moi];
    enService.dataset.etat = cotes.some((c) => c.etat === "indisponible")
      ? "erreur"
      : cotes.some((c) => c.raison)
        ? "relais"
        : "ok";
    const pareils = ["moteur", "raison", "etat"].every((cle) => t.lui[cle] === t.moi[cle]);
    if (pareils && t.lui.etat === "indisponible") {
      const raison = t.lui.raison || "le modèle n'a pas pu être chargé";
      enService.textContent = `${t.lui.moteur} : ${raison}. Rien n'est transcrit jusqu'au prochain démarrage.`;
    } else if (pareils) enService.textContent = `En service : ${decrireMoteur(t.lui)}.`;
    else {
      const le = e.interlocuteur || "l'interlocuteur";
      enService.textContent = `Pour ${le} : ${decrireMoteur(t.lui)}. Pour toi : ${decrireMoteur(t.moi)}.`;
    }
  });
  const transcription = section(
    "Transcription",
    choix(
      "transcription",
      "Moteur de transcription",
      [["parakeet", "Parakeet"], ["whisper", "Whisper"]],
      (e) => {
        const t = reglages(e).transcription;
        return t === undefined || t === null || t === "parakeet" ? "parakeet" : "whisper";
      },
      (valeur) =>
        statutTranscription.dire(
          `Enregistré : ${valeur === "whisper" ? "Whisper" : "Parakeet"} servira au prochain démarrage de Tavelune.`,
          "ok",
        ),
    ),
    enService,
    note("Ce choix s'applique au prochain démarrage de Tavelune."),
    statutTranscription.element,
  );

  // --- call alerts --------------------------------------------------------------------------
  const ignores = el("p", { classe: "volet-note" });
  const statutAppels = ligneStatut();
  const reactiver = bouton(
    "Les proposer à nouveau",
    () =>
      agir(reactiver, "Un instant…", async () => {
        sansErreur(appliquerEtat(await appeler("reactiver_appels")));
        statutAppels.dire("C'est fait : chaque application d'appel déclenche de nouveau l'alerte.", "ok");
      }),
    true,
  );
  synchros.push((e) => {
    const liste = Array.isArray(reglages(e).appels_ignores) ? reglages(e).appels_ignores.map(String) : [];
    ignores.textContent = liste.length
      ? `Applications ignorées : ${liste.join(", ")}.`
      : "Aucune application d'appel n'est ignorée.";
    reactiver.hidden = !liste.length;
  });
  const appels = section(
    "Alertes d'appel",
    note("Quand une application d'appel démarre, Tavelune propose de lancer l'écoute."),
    ignores,
    el("div", { classe: "volet-ligne" }, reactiver),
    statutAppels.element,
  );

  // --- usage statistics ---------------------------------------------------------------------
  const statistiques = section(
    "Statistiques",
    caseACocher(
      "statistiques",
      "Envoyer des statistiques d'usage anonymes",
      "Elles aident à améliorer Tavelune.",
      (e) => ("statistiques" in reglages(e) ? Boolean(reglages(e).statistiques) : e.statistiques !== false),
    ),
  );

  conteneur.append(el("h2", { classe: "volet-titre", texte: "Réglages" }), appel, micro, affichage, transcription, appels, statistiques);
  if (!etat()) {
    conteneur.prepend(el("p", { classe: "chargement", role: "status", texte: "Lecture des réglages…" }));
  }
  chargerMicros();
  const arret = surEtat((e) => {
    conteneur.querySelector(":scope > .chargement")?.remove();
    for (const s of synchros) s(e);
  });
  return arret;
}
