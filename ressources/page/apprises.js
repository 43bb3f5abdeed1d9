// The answers that the AI gave during the exchanges and that wait for the user: each one is
// validated (as it stands or edited) into a card of the mode, or dropped. The header shows how
// many wait, and opens this panel.
import { ECHEC, agir, appeler, essayer, surEvenement } from "./pont.js";
import { appliquerEtat, completerEtat, surEtat } from "./etat.js";
import { ouvrirPanneau } from "./panneaux.js";
import { el, vider } from "./texte.js";
import { bouton, ligneStatut, note } from "./volet.js";

// `etat()` gives a count; the state that `valider` returns gives the list itself.
function compte(valeur) {
  if (Array.isArray(valeur)) return valeur.length;
  const n = Number(valeur);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
}

// «Condensé» cuts the answer being edited to its keyword lines, which stay editable; the same
// button then gives back the answer as it was before, until it is validated.
function boutonCondense(champ) {
  const statut = ligneStatut();
  statut.element.classList.replace("volet-statut", "apprise-statut");
  let complete = null; // the text before the cut, while the lines are shown

  const element = bouton("", () => (complete === null ? condenser() : revenir()), true);
  function etiqueter() {
    element.textContent = complete === null ? "Condensé" : "Réponse complète";
    element.title =
      complete === null
        ? "Réduire la réponse à quelques lignes de mots-clés"
        : "Remettre la réponse telle qu'elle était avant le condensé";
  }

  function revenir() {
    champ.value = complete;
    complete = null;
    etiqueter();
    statut.dire("Réponse complète remise.", "info");
    champ.focus();
  }

  function condenser() {
    const texte = champ.value;
    if (!texte.trim()) {
      statut.dire("La réponse est vide : il n'y a rien à condenser.", "erreur");
      return;
    }
    return agir(element, null, async () => {
      element.textContent = "Condensé…";
      statut.dire("Condensé en cours : la réponse est réduite à ses mots-clés…", "info");
      champ.readOnly = true;
      try {
        const r = await essayer(appeler("mots_cles", texte));
        const lignes = Array.isArray(r) ? r.map((l) => String(l ?? "").trim()).filter(Boolean) : [];
        if (!lignes.length) {
          statut.dire("Le condensé n'a pas abouti : la réponse reste entière.", "erreur");
          return;
        }
        complete = texte;
        champ.value = lignes.join("\n");
        statut.dire(
          `Réponse condensée en ${lignes.length > 1 ? `${lignes.length} lignes` : "1 ligne"} : ` +
            "modifie-les si besoin, ou reviens à la réponse complète avant de valider.",
          "ok",
        );
      } finally {
        champ.readOnly = false;
        etiqueter();
      }
    });
  }

  etiqueter();
  return { element, statut };
}

function enAttente(n) {
  return n > 1 ? `${n} réponses apprises à valider` : "1 réponse apprise à valider";
}

// The button of the header, shown while answers wait.
export function monterCompteur(entete) {
  const nombre = el("span", { classe: "apprises-nombre" });
  const compteur = el(
    "button",
    { type: "button", id: "apprises-compteur", classe: "bouton discret apprises-compteur", hidden: true },
    nombre,
    el("span", { classe: "long", texte: " à valider" }),
  );
  compteur.addEventListener("click", () => ouvrirPanneau("apprises"));
  const avant = entete.querySelector("#ouvrir-panneaux");
  if (avant) avant.before(compteur);
  else entete.append(compteur);

  surEtat((e) => {
    const n = compte(e.a_valider);
    compteur.hidden = n === 0;
    nombre.textContent = String(n);
    compteur.setAttribute("aria-label", n ? enAttente(n) : "Aucune réponse à valider");
    compteur.title = n ? `${enAttente(n)} : les relire` : "";
  });
  surEvenement("a_valider", (n) => completerEtat({ a_valider: compte(n) }));
}

export function monter(conteneur) {
  const titre = el("h2", { classe: "volet-titre", tabindex: "-1", texte: "Réponses à valider" });
  const statut = ligneStatut();
  const liste = el("ul", { classe: "volet-liste apprises-liste", "aria-label": "Réponses à valider" });
  const lignes = new Map(); // id → the row shown, so that a row being edited survives a redraw
  let mode; // whose list is shown
  let ferme = false;
  let lectures = 0;

  function vide() {
    return el("li", {
      classe: "etat-vide",
      texte: "Aucune réponse à valider. Après une réponse de l'IA pendant un échange, elle t'attend ici.",
    });
  }

  // The list as the application gives it; rows already shown are kept as they are.
  function dessiner(entrees) {
    const valides = (Array.isArray(entrees) ? entrees : []).filter((e) => e && typeof e === "object");
    const ids = new Set(valides.map((e) => String(e.id)));
    for (const [id, ligne] of lignes) {
      if (!ids.has(id)) {
        ligne.element.remove();
        lignes.delete(id);
      }
    }
    for (const e of valides) {
      const id = String(e.id);
      if (!lignes.has(id)) lignes.set(id, ligneDe(e));
      liste.append(lignes.get(id).element);
    }
    for (const autre of liste.querySelectorAll(":scope > :not(.apprise)")) autre.remove();
    if (!lignes.size) liste.append(vide());
  }

  // After a row leaves, the keyboard goes to the next one, or to the title.
  function retirer(id) {
    const ligne = lignes.get(id);
    const suivante = ligne && ligne.element.nextElementSibling;
    return () => {
      const cible = suivante && suivante.isConnected && suivante.querySelector("button");
      (cible || titre).focus();
    };
  }

  function valider(entree, question, reponse, declencheur) {
    if (!question.trim() || !reponse.trim()) {
      statut.dire("La question et la réponse doivent être remplies pour devenir une fiche.", "erreur");
      return;
    }
    return agir(declencheur, "Validation…", async () => {
      const focus = retirer(String(entree.id));
      const r = await essayer(appeler("valider", String(entree.id), question, reponse));
      if (r === ECHEC || !r || typeof r !== "object") {
        statut.dire("La réponse n'a pas été validée : elle reste dans la liste.", "erreur");
        return;
      }
      appliquerEtat(r);
      dessiner(r.a_valider);
      statut.dire(`Validée : « ${question.trim()} » est maintenant une fiche de ce mode.`, "ok");
      focus();
    });
  }

  function ignorer(entree, declencheur) {
    return agir(declencheur, "Abandon…", async () => {
      const focus = retirer(String(entree.id));
      const r = await essayer(appeler("ignorer", String(entree.id)));
      if (r === ECHEC || !Array.isArray(r)) {
        statut.dire("La réponse n'a pas été retirée : elle reste dans la liste.", "erreur");
        return;
      }
      completerEtat({ a_valider: r.length });
      dessiner(r);
      statut.dire("Réponse ignorée : elle ne deviendra pas une fiche.", "ok");
      focus();
    });
  }

  function ligneDe(entree) {
    const element = el("li", { classe: "volet-element apprise", dataset: { id: String(entree.id) } });
    const question = String(entree.question ?? "");
    const reponse = String(entree.reponse ?? "");

    function lecture() {
      const valide = bouton("Valider", () => valider(entree, question, reponse, valide));
      valide.title = "En faire une fiche de ce mode, telle quelle";
      const modifier = bouton("Modifier", edition, true);
      const abandon = bouton("Ignorer", confirmer, true);
      abandon.title = "Ne pas en faire une fiche";
      element.replaceChildren(
        el(
          "div",
          { classe: "apprise-tete" },
          el("span", { classe: "volet-nom", texte: question || "(question vide)" }),
          entree.date ? el("span", { classe: "volet-meta", texte: `Reçue le ${entree.date}` }) : null,
        ),
        el("p", { classe: "apprise-reponse", texte: reponse }),
        el("div", { classe: "apprise-actions" }, valide, modifier, abandon),
      );
      return valide;
    }

    function edition() {
      const champQuestion = el("input", { type: "text", value: question, "aria-label": "Question" });
      const champReponse = el("textarea", { rows: "6", "aria-label": "Réponse" });
      champReponse.value = reponse;
      const valide = bouton("Valider", () =>
        valider(entree, champQuestion.value, champReponse.value, valide),
      );
      const annuler = bouton("Annuler", () => lecture().focus(), true);
      const condense = boutonCondense(champReponse);
      element.replaceChildren(
        el("label", { classe: "volet-champ" }, el("span", { texte: "Question" }), champQuestion),
        el("label", { classe: "volet-champ" }, el("span", { texte: "Réponse" }), champReponse),
        condense.statut.element,
        el("div", { classe: "apprise-actions" }, valide, condense.element, annuler),
      );
      champReponse.focus();
    }

    // Dropping is asked once more inside the row: nothing is thrown away on one slip.
    function confirmer() {
      const oui = bouton("Ignorer", () => ignorer(entree, oui));
      const non = bouton("Garder", () => lecture().focus(), true);
      element.replaceChildren(
        el("p", { classe: "apprise-question", texte: `Ignorer « ${question} » ? Elle ne deviendra pas une fiche.` }),
        el("div", { classe: "apprise-actions" }, oui, non),
      );
      non.focus();
    }

    lecture();
    return { element };
  }

  async function charger() {
    const numero = ++lectures;
    if (!lignes.size) vider(liste).append(el("li", { classe: "chargement", role: "status", texte: "Lecture des réponses…" }));
    const r = await essayer(appeler("a_valider"));
    if (ferme || numero !== lectures) return;
    if (r === ECHEC || !Array.isArray(r)) {
      lignes.clear();
      const reessayer = bouton("Réessayer", () => charger(), true);
      vider(liste).append(el("li", { classe: "etat-vide" }, "Les réponses à valider n'ont pas pu être lues. ", reessayer));
      return;
    }
    completerEtat({ a_valider: r.length });
    dessiner(r);
  }

  conteneur.append(
    titre,
    note("Les réponses de l'IA pendant tes échanges. Validée, une réponse devient une fiche de ce mode : elle s'affiche dès que la question revient."),
    statut.element,
    liste,
  );

  const arrets = [
    surEvenement("a_valider", () => charger()),
    // Each mode has its own answers.
    surEtat((e) => {
      if (mode !== undefined && e.mode !== mode) {
        statut.dire("");
        for (const ligne of lignes.values()) ligne.element.remove();
        lignes.clear();
        charger();
      }
      mode = e.mode;
    }),
  ];
  charger();
  return () => {
    ferme = true;
    for (const arret of arrets) arret();
  };
}
