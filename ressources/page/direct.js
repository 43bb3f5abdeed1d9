// The live screen: the newest answer on top, the live cards of the call below it, and the
// transcript of both sides at the foot, each side with its state.
import { surEvenement } from "./pont.js";
import { etat, surEtat } from "./etat.js";
import { signaler } from "./messages.js";
import { ajouter, changer, el, majuscule, vider } from "./texte.js";
import { boutonPanneau } from "./panneaux.js";

const BLOCS_GARDES = 40;
const LIGNES_GARDEES = 300;

const GENRES_CARTE = {
  fiche: "Fiche préparée",
  type: "Réponse type",
  documents: "Dans tes documents",
  absent: "Rien de préparé",
  grille: "Grille d'entretien",
};

const ETATS_SON = { voix: "parle", son: "son entendu", silence: "silence" };
// A side whose capture delivers nothing, until it is back.
const PERTES = {
  lui: ["son de l'appel perdu", "Le son joué par cet ordinateur n'arrive plus : reconnexion en cours. Ce que dit l'interlocuteur n'est pas transcrit."],
  moi: ["micro perdu", "Le micro n'envoie plus de son : reconnexion en cours. Ce que tu dis n'est pas transcrit."],
};

// A side whose recogniser could not be loaded: nothing of it is transcribed until a restart.
const MUETS = {
  lui: (le) => `Ce que dit ${le} n'est pas transcrit : le modèle de transcription n'a pas pu être chargé (voir Réglages).`,
  moi: () => "Ce que tu dis n'est pas transcrit : le modèle de transcription n'a pas pu être chargé (voir Réglages).",
};
const muet = (e, cote) => e?.transcription?.[cote]?.etat === "indisponible";

// The label of an AI answer, from its title, as the application journals it.
export function etiquette(titre) {
  if (titre.startsWith("Complément")) return "Complément";
  if (titre === "À demander") return "À demander";
  return "Suggestion";
}

function libelleLui() {
  const e = etat();
  return majuscule((e && e.interlocuteur) || "l'interlocuteur");
}

function motsCles(mots) {
  const liste = (Array.isArray(mots) ? mots : []).filter((m) => String(m).trim());
  if (!liste.length) return null;
  return el("ul", { classe: "mots", "aria-label": "Mots-clés" }, liste.map((m) => el("li", { texte: m })));
}

function carte(c, rappel = false) {
  const genre = String(c.genre ?? "");
  const titre = String(c.titre ?? "");
  const demande = String(c.demande ?? "");
  const badge = genre === "type" && c.trame ? "Trame" : GENRES_CARTE[genre] ?? "Fiche";
  return el(
    "article",
    { classe: `carte carte-${genre}${rappel ? " carte-rappel" : ""}`, dataset: { cle: c.cle ?? "" } },
    el(
      "p",
      { classe: "carte-tete" },
      el("span", { classe: "badge", texte: badge }),
      genre === "documents" && c.source ? el("span", { classe: "carte-source", texte: c.source }) : null,
      rappel ? el("span", { classe: "badge badge-rappel", texte: "Déjà vue" }) : null,
    ),
    el("h3", { classe: "carte-titre", texte: titre }),
    demande && demande !== titre && genre !== "absent"
      ? el("p", { classe: "carte-demande", texte: `Entendu : « ${demande} »` })
      : null,
    c.reponse ? el("p", { classe: "carte-texte", texte: c.reponse }) : null,
    motsCles(c.mots_cles),
    Array.isArray(c.faits) && c.faits.length
      ? el("p", { classe: "carte-faits" }, c.faits.map((f, i) => [i ? el("br") : null, String(f)]))
      : null,
    genre === "grille" && c.source ? el("p", { classe: "carte-source", texte: c.source }) : null,
  );
}

export function monterDirect(racine) {
  // The answer zone. An answer is an element that keeps its place in the page while text
  // streams into it: the fragments go into one text node, in a box of fixed height.
  const zone = el("section", { classe: "zone-reponse", "aria-label": "Dernière réponse" });
  const fil = el("section", { classe: "fil", "aria-label": "Fiches du direct", tabindex: "0" });
  const videFil = el("div", { classe: "etat-vide fil-vide" });
  const lui = {
    nom: el("span", { classe: "cote-nom" }),
    etat: el("span", { classe: "cote-etat", texte: "…" }),
    voyant: el("span", { classe: "voyant-son", "aria-hidden": "true" }),
  };
  const moi = { etat: el("span", { classe: "cote-etat" }) };
  const alerte = el("p", { classe: "alerte-silence", role: "alert", hidden: true });
  const lignes = el("ol", { classe: "lignes", "aria-label": "Transcription", tabindex: "0" });
  const videLignes = el("p", { classe: "etat-vide lignes-vide" });
  const transcription = el(
    "section",
    { classe: "transcription", "aria-label": "Transcription de l'échange" },
    el(
      "div",
      { classe: "cotes" },
      el("p", { classe: "cote cote-lui" }, lui.voyant, lui.nom, " · ", lui.etat),
      el("p", { classe: "cote cote-moi" }, el("span", { classe: "cote-nom", texte: "Moi" }), " · ", moi.etat),
    ),
    alerte,
    videLignes,
    lignes,
  );
  racine.append(zone, fil, transcription);

  const COUPEE = "Réponse interrompue : l'IA s'est arrêtée avant la fin.";
  const perdus = { lui: false, moi: false };
  let reponseIa = null; // the AI answer that `texte` fragments go to
  let enCours = null; // the partial line of the other party
  const blocs = new Map();
  const cartesVues = new Map();

  // ---- answers
  function montrerReponse({ genre, titre, badge, texte = "", details = [], enFlux = false }) {
    const noeud = document.createTextNode(texte);
    const corps = el("div", { classe: "reponse-texte", tabindex: "0" }, noeud);
    const element = el(
      "article",
      { classe: `reponse reponse-${genre}`, "aria-busy": String(enFlux) },
      el(
        "header",
        { classe: "reponse-tete" },
        badge ? el("span", { classe: "badge", texte: badge }) : null,
        el("h2", { classe: "reponse-titre", texte: titre }),
      ),
      corps,
      details,
    );
    const ancienne = zone.querySelector(".reponse");
    if (ancienne) {
      ancienne.classList.remove("deborde");
      ancienne.classList.add("ancienne");
      if (ancienne.getAttribute("aria-busy") === "true") ancienne.classList.add("inachevee");
      ajouterAuFil(ancienne);
    }
    zone.replaceChildren(element);
    const r = { element, corps, noeud };
    corps.addEventListener("scroll", () => marquerDebord(r), { passive: true });
    actuelle = r;
    marquerDebord(r);
    majVides();
    return r;
  }
  let actuelle = null;
  window.addEventListener("resize", () => actuelle && actuelle.element.isConnected && marquerDebord(actuelle));

  // The text stays where it is while it grows (the user reads it from its start); the box
  // says when there is more below.
  function marquerDebord(r) {
    const reste = r.corps.scrollHeight - r.corps.scrollTop - r.corps.clientHeight;
    r.element.classList.toggle("deborde", reste > 2);
  }

  surEvenement("question", (titre) => {
    const t = String(titre ?? "");
    const label = etiquette(t);
    const badge = label === "Suggestion" && !t.startsWith("Ma question") ? "Suggestion" : null;
    reponseIa = montrerReponse({ genre: "ia", titre: t, badge, enFlux: true });
    const classe = { Complément: "etiquette-complement", "À demander": "etiquette-demander" }[label];
    reponseIa.element.classList.add(classe ?? "etiquette-suggestion");
  });
  surEvenement("texte", (fragment) => {
    if (!reponseIa || reponseIa.fini) {
      reponseIa = montrerReponse({ genre: "ia", titre: "Suggestion", enFlux: true });
    }
    const r = reponseIa;
    r.noeud.appendData(String(fragment ?? ""));
    marquerDebord(r);
  });
  surEvenement("fin", (v) => {
    if (!reponseIa) return;
    reponseIa.fini = true;
    reponseIa.element.setAttribute("aria-busy", "false");
    if (v?.interrompue) {
      reponseIa.element.classList.add("coupee");
      // Inside the text's box, so that it reads where the text stops.
      reponseIa.corps.append(el("p", { classe: "reponse-coupee", texte: COUPEE }));
    }
    if (!reponseIa.noeud.data.trim()) reponseIa.noeud.data = "L'IA n'a rien répondu. Repose la question si besoin.";
  });
  surEvenement("fiche", (f) => {
    montrerReponse({
      genre: "fiche",
      badge: "Fiche préparée",
      titre: String(f?.titre ?? ""),
      texte: String(f?.reponse ?? ""),
      details: [motsCles(f?.mots_cles)],
    });
  });
  surEvenement("passage", (p) => {
    const source = [p?.document, p?.titre].filter(Boolean).join(" · ");
    montrerReponse({
      genre: "passage",
      badge: "Dans tes documents",
      titre: String(p?.question ?? ""),
      texte: String(p?.texte ?? ""),
      details: [source ? el("p", { classe: "reponse-source", texte: source }) : null],
    });
  });
  surEvenement("recette", (r) => {
    montrerReponse({ genre: "recette", badge: "Recette", titre: String(r?.titre ?? ""), texte: String(r?.texte ?? "") });
  });

  // ---- live cards
  function ajouterAuFil(element) {
    fil.prepend(element);
    while (fil.children.length > BLOCS_GARDES) {
      const dernier = fil.lastElementChild;
      if (dernier.dataset.bloc) blocs.delete(dernier.dataset.bloc);
      dernier.remove();
    }
    majVides();
  }

  function retirerBloc(id) {
    const ancien = blocs.get(id);
    if (ancien) ancien.remove();
    blocs.delete(id);
  }

  function poserBloc(id, cartes, { final = true, rappel = false } = {}) {
    retirerBloc(id);
    const bloc = el(
      "section",
      {
        classe: `bloc${final ? "" : " provisoire"}${rappel ? " rappel" : ""}`,
        dataset: { bloc: id },
        "aria-label": final ? "Fiches" : "Fiches en cours",
      },
      cartes.map((c) => carte(c, rappel)),
    );
    blocs.set(id, bloc);
    ajouterAuFil(bloc);
  }

  surEvenement("direct", (v) => {
    if (!v || v.id === undefined || v.id === null) return;
    const id = String(v.id);
    const cartes = Array.isArray(v.cartes) ? v.cartes : [];
    if (!cartes.length) {
      retirerBloc(id);
      majVides();
      return;
    }
    for (const c of cartes) if (c && c.cle) cartesVues.set(c.cle, c);
    poserBloc(id, cartes, { final: v.final !== false });
  });

  surEvenement("rappel", (cles) => {
    for (const cle of [...(Array.isArray(cles) ? cles : [])].reverse()) {
      const c = cartesVues.get(cle) ?? {
        genre: String(cle).split("|")[0],
        cle,
        titre: String(cle).slice(String(cle).indexOf("|") + 1),
        reponse: "Cette fiche a déjà été affichée plus tôt dans l'échange.",
      };
      poserBloc(`rappel-${cle}`, [c], { rappel: true });
    }
  });

  // ---- transcript. It follows the newest line until the user scrolls up, also when the
  // window changes size.
  let enBas = true;
  const suivre = () => {
    if (enBas) lignes.scrollTop = lignes.scrollHeight;
  };
  lignes.addEventListener(
    "scroll",
    () => {
      enBas = lignes.scrollHeight - lignes.scrollTop - lignes.clientHeight < 24;
    },
    { passive: true },
  );
  new ResizeObserver(suivre).observe(lignes);

  function ajouterLigne(classe, qui, heure, texte) {
    const ligne = el(
      "li",
      { classe: `ligne ${classe}` },
      el("span", { classe: "ligne-qui", texte: qui }),
      heure ? el("time", { classe: "ligne-heure", texte: heure }) : null,
      el("span", { classe: "ligne-texte", texte }),
    );
    if (enCours && classe !== "ligne-partiel") lignes.insertBefore(ligne, enCours);
    else lignes.append(ligne);
    while (lignes.children.length > LIGNES_GARDEES) lignes.firstElementChild.remove();
    suivre();
    majVides();
    return ligne;
  }

  surEvenement("partiel", (texte) => {
    const t = String(texte ?? "");
    if (!enCours) enCours = ajouterLigne("ligne-lui ligne-partiel", libelleLui(), "", t);
    else {
      enCours.querySelector(".ligne-texte").textContent = t;
      suivre();
    }
  });
  surEvenement("client", (v) => {
    if (enCours) enCours.remove();
    enCours = null;
    alerte.hidden = true;
    ajouterLigne("ligne-lui", libelleLui(), v?.heure, String(v?.texte ?? ""));
  });
  surEvenement("moi", (v) => ajouterLigne("ligne-moi", "Moi", v?.heure, String(v?.texte ?? "")));
  surEvenement("note", (v) => ajouterLigne("ligne-note", "Note", v?.heure, String(v?.texte ?? "")));

  // ---- the two sides
  // A lost side, or one that cannot be transcribed, is said over whatever its state would be,
  // listening on or off.
  function montrerPerte(cote, element) {
    const e = etat();
    const sansTexte = !perdus[cote] && muet(e, cote);
    const perdu = perdus[cote] || sansTexte;
    element.classList.toggle("cote-perdu", perdu);
    if (perdus[cote]) {
      element.textContent = PERTES[cote][0];
      element.title = PERTES[cote][1];
    } else if (sansTexte) {
      element.textContent = "sans transcription";
      element.title = MUETS[cote]((e && e.interlocuteur) || "l'interlocuteur");
    } else element.removeAttribute("title");
    return perdu;
  }
  surEvenement("capture_perdue", (v) => {
    const avant = [perdus.lui, perdus.moi].join();
    perdus.lui = Boolean(v && v.lui);
    perdus.moi = Boolean(v && v.moi);
    if ([perdus.lui, perdus.moi].join() === avant) return;
    majCotes(etat());
    majVides();
  });
  surEvenement("son", (v) => {
    if (perdus.lui || muet(etat(), "lui") || !(etat() && etat().ecoute === "ecoute")) return;
    const mot = v && v.etat in ETATS_SON ? v.etat : "silence";
    const opacite = mot === "silence" ? 0.35 : 0.45 + 0.55 * Math.min(1, Number(v.niveau) || 0);
    changer(lui.etat, { texte: ETATS_SON[mot] });
    changer(lui.voyant, { dataset: { etat: mot }, style: { opacity: String(Math.round(opacite * 100) / 100) } });
  });
  surEvenement("silence_lui", (le) => {
    alerte.textContent =
      `${majuscule(le || "l'interlocuteur")} n'est pas entendu depuis le début de l'écoute. ` +
      "Vérifie que le son de l'appel sort bien par cet ordinateur (haut-parleurs ou casque choisis dans l'appel).";
    alerte.hidden = false;
  });
  surEvenement("veille_auto", (minutes) => {
    signaler(`Écoute arrêtée après ${minutes} minutes sans parole. Relance-la quand l'appel reprend.`);
  });
  surEvenement("erreur", (texte) => signaler(String(texte ?? "Une erreur est survenue."), "erreur"));

  // A new exchange starts from a clean screen.
  surEvenement("page:echange", () => {
    zone.replaceChildren();
    reponseIa = null;
    enCours = null;
    blocs.clear();
    cartesVues.clear();
    vider(fil);
    vider(lignes);
    enBas = true;
    alerte.hidden = true;
    ditAvant = "";
    majVides();
  });

  // ---- empty states: what to do next. Drawn again only when what they say changes, so
  // that their buttons keep the keyboard focus while the call goes on.
  let ditAvant = "";
  function majVides() {
    const e = etat();
    const ecoute = Boolean(e && e.ecoute === "ecoute");
    const sansReponse = !zone.querySelector(".reponse");
    const filVide = !fil.querySelector(".bloc, .reponse");
    const sansDocuments = Boolean(e && Array.isArray(e.documents) && e.documents.length === 0);
    videLignes.hidden = lignes.children.length > 0;
    const perdu = perdus.lui || perdus.moi;
    // Nothing at all is written only when neither side can be: the other party's, and the
    // user's unless the microphone is off anyway.
    const micro = Boolean(e && e.reglages && e.reglages.micro !== false);
    const sansTexte = muet(e, "lui") && (muet(e, "moi") || !micro);
    const dit = [Boolean(e), e && e.ia, ecoute, sansReponse, filVide, sansDocuments, perdu, sansTexte].join();
    if (dit === ditAvant) return;
    ditAvant = dit;
    videLignes.textContent = sansTexte
      ? "La transcription est indisponible : le modèle n'a pas pu être chargé. Le moteur en service est dans les Réglages."
      : !ecoute
        ? "L'écoute est arrêtée : rien n'est transcrit."
        : perdu
          ? "Le son n'arrive plus : rien n'est transcrit de ce côté tant qu'il ne revient pas."
          : "La transcription s'affichera ici dès que quelqu'un parle.";
    if (sansReponse) {
      let texte = "Lance l'écoute au début de l'appel, ou tape une question en bas : la réponse s'affichera ici.";
      let action = null;
      if (!e) texte = "Les réponses s'afficheront ici.";
      else if (!e.ia) {
        texte = "Sans IA : tes fiches et documents répondent.";
        action = boutonPanneau("Connecter une IA", "connexion");
      } else if (ecoute) texte = "Les réponses de l'IA s'afficheront ici dès qu'une question est posée.";
      zone.replaceChildren(el("div", { classe: "etat-vide reponse-vide" }, el("p", { texte }), action));
    }
    // Without an engine nothing streams into the empty box: one line leaves the room to the cards.
    zone.classList.toggle("une-ligne", Boolean(sansReponse && e && !e.ia));
    if (filVide) {
      ajouter(
        vider(videFil),
        el("p", {
          texte: sansDocuments
            ? "Aucun document dans ce mode : ajoute tes fiches et tes documents pour voir leurs réponses pendant l'appel."
            : "Les fiches qui répondent à ce qui est dit apparaîtront ici pendant l'appel.",
        }),
        sansDocuments && boutonPanneau("Ajouter des documents", "documents"),
      );
      fil.append(videFil);
    } else videFil.remove();
  }

  function majCotes(e) {
    const ecoute = Boolean(e && e.ecoute === "ecoute");
    const micro = Boolean(e && e.reglages && e.reglages.micro !== false);
    if (!montrerPerte("moi", moi.etat)) {
      moi.etat.textContent = !e ? "…" : !ecoute ? "pas d'écoute" : micro ? "micro actif" : "micro coupé";
      moi.etat.dataset.etat = !ecoute ? "arret" : micro ? "actif" : "coupe";
    }
    if (montrerPerte("lui", lui.etat)) {
      lui.voyant.dataset.etat = "perdu";
      lui.voyant.style.opacity = "1";
    } else if (!ecoute || !lui.voyant.dataset.etat || lui.voyant.dataset.etat === "perdu") {
      lui.etat.textContent = !e ? "…" : ecoute ? ETATS_SON.silence : "pas d'écoute";
      lui.voyant.dataset.etat = ecoute ? "silence" : "";
      lui.voyant.style.opacity = "0.35";
    }
  }

  surEtat((e) => {
    lui.nom.textContent = libelleLui();
    majCotes(e);
    for (const l of lignes.querySelectorAll(".ligne-lui .ligne-qui")) l.textContent = libelleLui();
    majVides();
  });
  lui.nom.textContent = libelleLui();
  moi.etat.textContent = "…";
  majVides();
}
