// The past exchanges: a question on their debriefs, the list, one exchange read in place of
// the list, and their deletion, each confirmed inside the panel.
import { ECHEC, agir, appeler, essayer } from "./pont.js";
import { el, insererHtmlAssaini, vider } from "./texte.js";
import { bouton, ligneStatut, note, remplirListe, section } from "./volet.js";

function pluriel(n, mot) {
  return `${n} ${mot}${n > 1 ? "s" : ""}`;
}

function titreDe(echange) {
  const titre = typeof echange.titre === "string" ? echange.titre.trim() : "";
  return titre || echange.mode || "Échange";
}

function horaire(echange) {
  const fin = echange.fin && echange.fin !== echange.debut ? `–${echange.fin}` : "";
  const duree = Number(echange.duree) > 0 ? ` (${echange.duree} min)` : "";
  return `${echange.jour_libelle} · ${echange.debut}${fin}${duree}`;
}

function description(echange) {
  const parties = [horaire(echange)];
  const reponses = Number(echange.reponses) || 0;
  if (reponses) parties.push(pluriel(reponses, "réponse"));
  return parties.join(" · ");
}

function pastilles(echange) {
  const liste = [];
  if (echange.debrief) liste.push(el("span", { classe: "pastille ok", texte: "Débrief" }));
  const restants = Number(echange.a_faire_restants) || 0;
  if (restants) liste.push(el("span", { classe: "pastille attention", texte: `${restants} à faire` }));
  return liste.length ? el("span", { classe: "histo-pastilles" }, liste) : null;
}

// A question and its two answers, inside the panel: no dialog box ever waits for the user.
function confirmation(question, libelle, action, annuler) {
  const oui = bouton(libelle, () => agir(oui, "Suppression…", action));
  oui.classList.add("danger");
  const non = bouton("Annuler", annuler, true);
  const boite = el(
    "div",
    { classe: "histo-confirmation", role: "group", "aria-label": question },
    el("p", { texte: question }),
    el("div", { classe: "volet-ligne" }, oui, non),
  );
  boite.addEventListener("keydown", (evt) => {
    if (evt.key === "Escape") {
      evt.preventDefault();
      annuler();
    }
  });
  return { boite, oui };
}

export function monter(conteneur) {
  const statut = ligneStatut();
  const titre = el("h2", { classe: "volet-titre", texte: "Historique", tabindex: "-1" });
  const liste = el("ul", { classe: "volet-liste", "aria-label": "Échanges passés" });
  const vue = el("div", { classe: "histo-vue" });
  const lecteur = el("section", { classe: "histo-lecteur", hidden: true, "aria-label": "Échange" });
  const zoneToutEffacer = el("div", { classe: "histo-tout" });
  let echanges = [];
  let ferme = false;
  let retourFocus = null;

  // --- the question on past exchanges ------------------------------------------------------
  const champ = el("textarea", {
    classe: "histo-champ",
    rows: "2",
    placeholder: "Ex. : qu'ai-je promis à Durand ?",
    "aria-label": "Ta question sur tes échanges passés",
  });
  const reponse = el("div", { classe: "histo-reponse", role: "status", hidden: true });
  const demander = bouton("Demander", () =>
    agir(demander, "Recherche…", async () => {
      const question = champ.value.trim();
      if (!question) {
        montrerReponse("Écris d'abord ta question, par exemple : « Qu'ai-je promis à Durand ? »", "info");
        champ.focus();
        return;
      }
      montrerReponse("L'IA lit tes débriefs…", "attente");
      const r = await essayer(appeler("demander_historique", question));
      if (ferme) return;
      if (r === ECHEC || !r || typeof r !== "object") {
        montrerReponse("La question n'a pas pu être posée. Réessaie dans un instant.", "erreur");
      } else if (r.ok) {
        montrerReponse(String(r.texte || ""), "ok");
      } else {
        montrerReponse(String(r.texte || "Aucune réponse."), "info");
      }
    }),
  );
  champ.addEventListener("keydown", (evt) => {
    if (evt.key === "Enter" && !evt.shiftKey && !evt.isComposing) {
      evt.preventDefault();
      demander.click();
    }
  });

  function montrerReponse(texte, genre) {
    reponse.textContent = texte;
    reponse.dataset.genre = genre;
    reponse.hidden = !texte;
  }

  const questionBox = section(
    "Interroger tes échanges",
    note("L'IA répond à partir des débriefs de tes échanges passés."),
    champ,
    el("div", { classe: "volet-ligne" }, demander),
    reponse,
  );

  // --- the list ------------------------------------------------------------------------------
  // «Supprimer», which gives its place to its confirmation until it is answered.
  function boutonSupprimer(echange, supprimer) {
    const retrait = bouton(
      "Supprimer",
      () => {
        const annuler = () => {
          c.boite.replaceWith(retrait);
          retrait.focus();
        };
        const c = confirmation(
          `Supprimer « ${titreDe(echange)} » et son débrief ? Cela ne peut pas être annulé.`,
          "Supprimer",
          supprimer,
          annuler,
        );
        retrait.replaceWith(c.boite);
        c.oui.focus();
      },
      true,
    );
    retrait.title = "Supprimer cet échange et son débrief";
    return retrait;
  }

  async function supprimerUn(echange) {
    const r = await essayer(appeler("supprimer_echange", echange.id));
    if (r === ECHEC) {
      statut.dire(`« ${titreDe(echange)} » n'a pas été supprimé.`, "erreur");
      return false;
    }
    statut.dire(`« ${titreDe(echange)} » et son débrief sont supprimés.`, "ok");
    await charger();
    titre.focus();
    return true;
  }

  function ligne(echange) {
    const voir = el(
      "button",
      { type: "button", classe: "docs-nom histo-nom", title: "Lire cet échange" },
      el("span", { classe: "volet-nom" }, titreDe(echange), " ", pastilles(echange)),
      el("span", { classe: "volet-meta", texte: description(echange) }),
      echange.apercu ? el("span", { classe: "histo-apercu", texte: echange.apercu }) : null,
    );
    voir.addEventListener("click", () => ouvrirLecteur(echange, voir));
    const element = el("li", { classe: "volet-element histo-element" });
    const actions = el("div", { classe: "histo-actions" }, boutonSupprimer(echange, () => supprimerUn(echange)));
    element.append(voir, actions);
    return element;
  }

  function dessinerToutEffacer() {
    vider(zoneToutEffacer);
    if (!echanges.length) return;
    const tout = bouton("Tout effacer…", () => {
      const annuler = () => {
        dessinerToutEffacer();
        zoneToutEffacer.querySelector("button")?.focus();
      };
      const c = confirmation(
        `Effacer ${echanges.length > 1 ? `les ${echanges.length} échanges` : "l'échange"}, leurs comptes rendus et leurs débriefs ? Cela ne peut pas être annulé.`,
        "Tout effacer",
        async () => {
          const r = await essayer(appeler("tout_effacer"));
          statut.dire(
            r === ECHEC ? "L'historique n'a pas été entièrement effacé." : "L'historique est effacé.",
            r === ECHEC ? "erreur" : "ok",
          );
          await charger();
          titre.focus();
        },
        annuler,
      );
      zoneToutEffacer.replaceChildren(c.boite);
      c.oui.focus();
    }, true);
    tout.classList.add("danger");
    zoneToutEffacer.append(tout);
  }

  async function charger() {
    if (!liste.querySelector(".volet-element")) {
      vider(liste).append(el("li", { classe: "chargement", role: "status", texte: "Lecture de l'historique…" }));
    }
    const r = await essayer(appeler("historique"));
    if (ferme) return;
    vider(liste);
    if (r === ECHEC || !Array.isArray(r)) {
      echanges = [];
      dessinerToutEffacer();
      const reessayer = bouton("Réessayer", () => charger(), true);
      liste.append(el("li", { classe: "etat-vide" }, "L'historique n'a pas pu être lu. ", reessayer));
      return;
    }
    echanges = r;
    remplirListe(
      liste,
      echanges.map(ligne),
      "Aucun échange pour l'instant. Chaque appel, entretien ou réunion écouté s'ajoute ici.",
    );
    dessinerToutEffacer();
  }

  const dossier = bouton("Ouvrir le dossier", () => agir(dossier, "", () => appeler("ouvrir_historique")), true);
  dossier.title = "Ouvrir le dossier des journaux avec l'explorateur du système";

  // --- one exchange --------------------------------------------------------------------------
  function fermerLecteur() {
    if (lecteur.hidden) return;
    lecteur.hidden = true;
    vider(lecteur);
    vue.hidden = false;
    if (retourFocus && retourFocus.isConnected) retourFocus.focus();
    else titre.focus();
  }

  function transcription(entrees) {
    if (!Array.isArray(entrees) || !entrees.length) {
      return el("p", { classe: "etat-vide", texte: "Ce journal ne contient encore aucune ligne." });
    }
    return el(
      "ol",
      { classe: "histo-entrees", "aria-label": "Journal de l'échange" },
      entrees.map((e) =>
        el(
          "li",
          { classe: "histo-entree", dataset: { genre: String(e.genre || "") } },
          el("span", { classe: "histo-entree-tete", texte: [e.heure, e.qui].filter(Boolean).join(" · ") }),
          el("span", { classe: "histo-entree-texte", texte: e.texte }),
        ),
      ),
    );
  }

  async function ouvrirLecteur(echange, depuis) {
    retourFocus = depuis;
    const retour = bouton("← Historique", fermerLecteur, true);
    const tete = el(
      "div",
      { classe: "docs-vue-tete" },
      retour,
      el("h3", { classe: "docs-vue-titre", texte: titreDe(echange) }),
    );
    const corps = el("div", { classe: "histo-corps", role: "status", texte: "Lecture de l'échange…" });
    lecteur.replaceChildren(tete, corps);
    vue.hidden = true;
    lecteur.hidden = false;
    retour.focus();

    const r = await essayer(appeler("echange", echange.id));
    if (!corps.isConnected) return;
    corps.removeAttribute("role");
    if (r === ECHEC || !r || typeof r !== "object") {
      corps.replaceChildren(
        el("p", {
          classe: "etat-vide",
          texte: "Cet échange n'a pas pu être lu : il a peut-être été supprimé. Reviens à l'historique pour voir la liste à jour.",
        }),
      );
      return;
    }

    const retrait = boutonSupprimer(r, async () => {
      if (await supprimerUn(r)) fermerLecteur();
    });

    const parties = [
      el("p", { classe: "volet-meta histo-lecteur-meta" }, description(r), " ", pastilles(r)),
      // The debrief screen puts its link to this exchange's debrief here.
      el("div", { classe: "histo-lien-debrief", dataset: { echange: String(r.id) } }),
    ];
    if (typeof r.compte_rendu === "string" && r.compte_rendu) {
      const compteRendu = el("div", { classe: "docs-contenu histo-compte-rendu" });
      insererHtmlAssaini(compteRendu, r.compte_rendu);
      parties.push(section("Compte rendu", compteRendu));
    }
    parties.push(section("Journal", transcription(r.entrees)), el("div", { classe: "histo-outils" }, retrait));
    corps.replaceChildren(...parties);
  }

  lecteur.addEventListener("keydown", (evt) => {
    if (evt.key === "Escape" && !evt.defaultPrevented) {
      evt.preventDefault();
      fermerLecteur();
    }
  });

  vue.append(
    titre,
    questionBox,
    statut.element,
    liste,
    el("div", { classe: "histo-outils" }, dossier, zoneToutEffacer),
  );
  conteneur.append(vue, lecteur);
  charger();
  return () => {
    ferme = true;
  };
}
