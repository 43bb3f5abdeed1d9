// The documents of the current mode: a drop zone, the list, and a viewer in place of the list.
import { ECHEC, agir, appeler, essayer } from "./pont.js";
import { appliquerEtat, etat, surEtat } from "./etat.js";
import { el, insererHtmlAssaini, vider } from "./texte.js";
import { bouton, ligneStatut, note, remplirListe } from "./volet.js";

const PREFIXE_PAGE = "data:image/png;base64,";
const nombres = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 1 });

function poids(octets) {
  const n = Number(octets) || 0;
  if (n < 1024) return `${n} o`;
  if (n < 1024 * 1024) return `${nombres.format(n / 1024)} Ko`;
  return `${nombres.format(n / (1024 * 1024))} Mo`;
}

function pluriel(n, mot) {
  return `${n} ${mot}${n > 1 ? "s" : ""}`;
}

function description(doc) {
  const parties = [String(doc.extension || "").toUpperCase(), poids(doc.taille), doc.modifie];
  if (doc.fiches > 0) parties.push(pluriel(doc.fiches, "fiche"));
  return parties.filter(Boolean).join(" · ");
}

// The file's content as Base64, without the data: prefix that the reader puts before it.
function enBase64(fichier) {
  return new Promise((resoudre, rejeter) => {
    const lecteur = new FileReader();
    lecteur.onload = () => {
      const texte = String(lecteur.result);
      resoudre(texte.slice(texte.indexOf(",") + 1));
    };
    lecteur.onerror = () => rejeter(lecteur.error);
    lecteur.readAsDataURL(fichier);
  });
}

export function monter(conteneur) {
  const statut = ligneStatut();
  const liste = el("ul", { classe: "volet-liste", "aria-label": "Documents" });
  const titre = el("h2", { classe: "volet-titre", texte: "Documents" });
  const vue = el("div", { classe: "docs-vue" });
  const visionneuse = el("section", { classe: "docs-visionneuse", hidden: true, "aria-label": "Document" });
  let retourFocus = null;

  const phraseAjout = (noms) => (noms.length === 1 ? `Ajouté : ${noms[0]}.` : `Ajoutés : ${noms.join(", ")}.`);

  // --- adding files -------------------------------------------------------------------------
  const choisir = bouton("Choisir des fichiers…", () =>
    agir(choisir, "Choix en cours…", async () => {
      const r = await appeler("choisir_documents");
      if (r && r.ajoutes) {
        appliquerEtat(r);
        statut.dire(phraseAjout(r.ajoutes), "ok");
      }
    }),
  );

  const depot = el(
    "div",
    { classe: "docs-depot" },
    el(
      "div",
      { classe: "docs-depot-textes" },
      el("p", { classe: "docs-depot-texte", texte: "Dépose ici tes fichiers" }),
      note("PDF, Word, Excel, PowerPoint, Markdown ou texte : ils servent dès la question suivante."),
    ),
    choisir,
  );

  function deposer(fichiers) {
    depot.classList.remove("survol");
    if (!fichiers.length) {
      statut.dire("Rien à ajouter : dépose des fichiers, pas un dossier ni un texte sélectionné.", "erreur");
      return;
    }
    agir(depot, "", async () => {
      const noms = [];
      const refus = [];
      for (const [i, fichier] of fichiers.entries()) {
        statut.dire(`Ajout de ${fichier.name} (${i + 1} sur ${fichiers.length})…`);
        let contenu;
        try {
          contenu = await enBase64(fichier);
        } catch {
          refus.push(`${fichier.name} : illisible, vérifie qu'il n'est pas ouvert ailleurs`);
          continue;
        }
        const r = await essayer(appeler("ajouter_document", fichier.name, contenu));
        if (r === ECHEC) refus.push(`${fichier.name} : pas ajouté`);
        else if (r && r.erreur) refus.push(String(r.erreur));
        else if (r) {
          appliquerEtat(r);
          noms.push(...(r.ajoutes || []));
        }
      }
      const phrases = [];
      if (noms.length) phrases.push(phraseAjout(noms));
      if (refus.length) phrases.push(`Non ajouté${refus.length > 1 ? "s" : ""} : ${refus.join(" ; ")}.`);
      statut.dire(phrases.join(" "), refus.length ? "erreur" : "ok");
    });
  }

  // Files dropped anywhere on the list count, not only on the zone that invites them.
  vue.addEventListener("dragover", (evt) => {
    evt.preventDefault();
    depot.classList.add("survol");
  });
  vue.addEventListener("dragleave", (evt) => {
    if (!vue.contains(evt.relatedTarget)) depot.classList.remove("survol");
  });
  vue.addEventListener("drop", (evt) => {
    evt.preventDefault();
    deposer([...(evt.dataTransfer ? evt.dataTransfer.files : [])]);
  });

  // --- the folder ---------------------------------------------------------------------------
  const remettre = bouton("Remettre un document…", () =>
    agir(remettre, "Choix en cours…", async () => {
      const r = await appeler("remettre_documents");
      if (r && r.erreur) statut.dire(String(r.erreur), "info");
      else if (r && r.ajoutes) {
        appliquerEtat(r);
        statut.dire(`Remis : ${r.ajoutes.join(", ")}.`, "ok");
      } else statut.dire("Aucun document remis. Un document du même nom est peut-être déjà dans la liste.", "info");
    }),
    true,
  );
  const dossier = bouton("Ouvrir le dossier", () => agir(dossier, "", () => appeler("ouvrir_dossier")), true);
  const recharger = bouton("Relire", () =>
    agir(recharger, "Lecture…", async () => {
      appliquerEtat(await appeler("recharger"));
      statut.dire("Documents relus : ils servent dès la question suivante.", "ok");
    }),
    true,
  );
  recharger.title = "Relire les documents du dossier, après les avoir modifiés";

  // --- the list -----------------------------------------------------------------------------
  function retirer(doc, element) {
    return agir(element, "Retrait…", async () => {
      appliquerEtat(await appeler("retirer_document", doc.id));
      statut.dire(`« ${doc.nom} » est mis de côté. « Remettre un document… » le rend à la liste.`, "ok");
      titre.focus();
    });
  }

  function ligne(doc) {
    const voir = el(
      "button",
      { type: "button", classe: "docs-nom", title: `Lire ${doc.fichier}` },
      el("span", { classe: "volet-nom", texte: doc.nom }),
      el("span", { classe: "volet-meta", texte: description(doc) }),
    );
    voir.addEventListener("click", () => ouvrirVue(doc, voir));
    const ouvrir = bouton("Ouvrir", () => agir(ouvrir, "", () => appeler("ouvrir", doc.id)), true);
    ouvrir.title = "Ouvrir avec l'application du système";
    const retrait = bouton("Retirer", () => retirer(doc, retrait), true);
    retrait.title = "Mettre de côté (on peut le remettre)";
    return el("li", { classe: "volet-element" }, voir, el("div", { classe: "docs-actions" }, ouvrir, retrait));
  }

  let dessine = null;
  function dessiner(e) {
    // Any change of the state comes here; the list is rebuilt only when it changed, so that
    // the keyboard focus stays where it was.
    const cle = JSON.stringify([e.titre, e.documents]);
    if (cle === dessine) return;
    dessine = cle;
    titre.textContent = e.titre ? `Documents · ${e.titre}` : "Documents";
    const docs = Array.isArray(e.documents) ? e.documents : [];
    remplirListe(
      liste,
      docs.map(ligne),
      "Aucun document pour ce mode. Ajoute tes fiches produit, tarifs, CV ou notes : les réponses s'appuient dessus.",
    );
  }

  // --- the viewer ---------------------------------------------------------------------------
  function fermerVue() {
    if (visionneuse.hidden) return;
    visionneuse.hidden = true;
    vider(visionneuse);
    vue.hidden = false;
    if (retourFocus && retourFocus.isConnected) retourFocus.focus();
    else titre.focus();
  }

  function sommaire(titres, corps) {
    if (!Array.isArray(titres) || !titres.length) return null;
    return el(
      "nav",
      { classe: "docs-sommaire", "aria-label": "Sommaire" },
      el(
        "ul",
        {},
        titres.map((t) =>
          el(
            "li",
            { classe: t.niveau === 3 ? "niveau-3" : "niveau-2" },
            el("button", {
              type: "button",
              classe: "docs-titre",
              texte: t.texte,
              onclick: () => {
                const cible = corps.querySelector(`#${CSS.escape(String(t.id))}`);
                if (cible) {
                  cible.scrollIntoView({ block: "start" });
                  cible.setAttribute("tabindex", "-1");
                  cible.focus({ preventScroll: true });
                }
              },
            }),
          ),
        ),
      ),
    );
  }

  function pages(images) {
    const valides = (Array.isArray(images) ? images : []).filter(
      (src) => typeof src === "string" && src.startsWith(PREFIXE_PAGE),
    );
    if (!valides.length) return [el("p", { classe: "etat-vide", texte: "Ce PDF n'a aucune page à montrer." })];
    return valides.map((src, i) =>
      el("img", { classe: "docs-page", src, alt: `Page ${i + 1} sur ${valides.length}`, loading: "lazy" }),
    );
  }

  async function ouvrirVue(doc, depuis) {
    retourFocus = depuis;
    const retour = bouton("← Documents", fermerVue, true);
    const ouvrir = bouton("Ouvrir", () => agir(ouvrir, "", () => appeler("ouvrir", doc.id)), true);
    ouvrir.title = "Ouvrir avec l'application du système";
    const corps = el("div", { classe: "docs-corps", role: "status", texte: `Ouverture de « ${doc.nom} »…` });
    visionneuse.replaceChildren(
      el("div", { classe: "docs-vue-tete" }, retour, el("h3", { classe: "docs-vue-titre", texte: doc.nom }), ouvrir),
      corps,
    );
    vue.hidden = true;
    visionneuse.hidden = false;
    retour.focus();

    const r = await essayer(appeler("document", doc.id));
    if (!corps.isConnected) return;
    corps.removeAttribute("role");
    if (r === ECHEC || !r) {
      corps.replaceChildren(
        el("p", {
          classe: "etat-vide",
          texte: "Ce document n'a pas pu être affiché ici. « Ouvrir » le montre avec l'application du système.",
        }),
      );
      return;
    }
    if (r.type === "pdf") {
      corps.replaceChildren(...pages(r.pages));
      return;
    }
    const contenu = el("div", { classe: "docs-contenu" });
    insererHtmlAssaini(contenu, r.html);
    if (!contenu.textContent.trim() && !contenu.querySelector("img")) {
      contenu.append(el("p", { classe: "etat-vide", texte: "Ce document ne contient pas de texte lisible." }));
    }
    corps.replaceChildren(...[sommaire(r.titres, contenu), contenu].filter(Boolean));
  }

  visionneuse.addEventListener("keydown", (evt) => {
    if (evt.key === "Escape" && !evt.defaultPrevented) {
      evt.preventDefault();
      fermerVue();
    }
  });

  titre.tabIndex = -1;
  vue.append(
    titre,
    depot,
    statut.element,
    liste,
    el("div", { classe: "docs-outils" }, remettre, dossier, recharger),
  );
  conteneur.append(vue, visionneuse);
  if (!etat()) liste.append(el("li", { classe: "chargement", role: "status", texte: "Chargement des documents…" }));
  return surEtat(dessiner);
}
