// The ready-made answer packs of the current mode, added to its documents in one click.
import { ECHEC, agir, appeler, essayer } from "./pont.js";
import { appliquerEtat, surEtat } from "./etat.js";
import { el, vider } from "./texte.js";
import { bouton, ligneStatut, note, remplirListe } from "./volet.js";

function reponses(n) {
  if (!n) return "Aucune réponse préparée";
  return n > 1 ? `${n} réponses préparées` : "1 réponse préparée";
}

export function monter(conteneur) {
  const statut = ligneStatut();
  const liste = el("ul", { classe: "volet-liste", "aria-label": "Packs" });
  let mode; // whose packs are listed
  let ferme = false;

  function ligne(pack) {
    const action = pack.ajoute
      ? el("span", { classe: "pastille ok", texte: "Ajouté" })
      : bouton("Ajouter", () =>
          agir(action, "Ajout…", async () => {
            const r = await appeler("ajouter_pack", pack.fichier);
            if (r && r.erreur) {
              // The mode changed meanwhile, most likely: list the packs it has now.
              statut.dire(`${r.erreur} : la liste ci-dessous est celle du mode actuel.`, "erreur");
            } else {
              appliquerEtat(r);
              statut.dire(`« ${pack.titre} » ajouté aux documents : ses fiches servent dès la question suivante.`, "ok");
            }
            await charger();
          }),
        );
    return el(
      "li",
      { classe: "volet-element" },
      el(
        "div",
        { classe: "packs-texte" },
        el("span", { classe: "volet-nom", texte: pack.titre }),
        el("span", { classe: "volet-meta", texte: reponses(Number(pack.fiches) || 0) }),
      ),
      action,
    );
  }

  async function charger() {
    // Rows already shown stay until the new ones come (after adding a pack).
    if (!liste.querySelector(".volet-element")) {
      vider(liste).append(el("li", { classe: "chargement", role: "status", texte: "Chargement des packs…" }));
    }
    const packs = await essayer(appeler("packs"));
    if (ferme) return;
    vider(liste);
    if (packs === ECHEC || !Array.isArray(packs)) {
      const reessayer = bouton("Réessayer", () => charger(), true);
      liste.append(el("li", { classe: "etat-vide" }, "Les packs n'ont pas pu être lus. ", reessayer));
      return;
    }
    remplirListe(
      liste,
      packs.map(ligne),
      "Ce mode n'a pas de pack de réponses. Ajoute tes propres documents dans l'onglet « Documents ».",
    );
  }

  conteneur.append(
    el("h2", { classe: "volet-titre", texte: "Packs de réponses" }),
    note("Des réponses prêtes pour les questions fréquentes de ce mode. Un pack ajouté devient un document comme les autres."),
    statut.element,
    liste,
  );

  // The packs belong to the mode: a mode change while the panel is open lists the new ones.
  const arret = surEtat((e) => {
    if (mode !== undefined && e.mode !== mode) {
      statut.dire("");
      charger();
    }
    mode = e.mode;
  });
  charger();
  return () => {
    ferme = true;
    arret();
  };
}
