// The connection to an AI engine: Claude Code, an Anthropic key, an OpenAI-compatible service,
// or none. `connexion()` runs a child process, so it is asked once when the panel opens and
// again only on request; the methods that change the engine give the new record themselves.
import { ECHEC, agir, appeler, essayer } from "./pont.js";
import { rafraichir } from "./etat.js";
import { el, vider } from "./texte.js";
import { bouton, ligneStatut, note, section } from "./volet.js";

const PAGE_CLES_ANTHROPIC = "console.anthropic.com";

// The engine as named inside a sentence: « Tavelune utilise … ».
function nomMoteur(c) {
  switch (c.moteur) {
    case "claude_code":
      return "Claude Code";
    case "api":
      return "la clé API Anthropic";
    case "compatible": {
      const cle = c.compatible && c.compatible.fournisseur;
      const f = c.fournisseurs && cle && cle !== "autre" && c.fournisseurs[cle];
      return f ? String(f.nom) : cle === "autre" ? "un autre service compatible OpenAI" : "un service compatible OpenAI";
    }
    default:
      return "aucune IA";
  }
}

function majuscule(texte) {
  return texte.charAt(0).toUpperCase() + texte.slice(1);
}

// What the user reads first: is an engine usable, and if not, what to do.
function resume(c) {
  if (c.ia) return [`IA prête : Tavelune utilise ${nomMoteur(c)}.`, "ok"];
  if (c.moteur === "aucun") {
    return ["Sans IA pour l'instant : Tavelune montre les réponses préparées et les passages de tes documents. Choisis une IA ci-dessous pour des réponses rédigées.", "info"];
  }
  if (c.moteur === "claude_code") {
    const cc = c.claude_code || {};
    return [
      cc.installe
        ? "Claude Code est installé mais pas connecté à un compte : clique sur « Se connecter », ou choisis une autre IA."
        : "Claude Code n'est pas installé sur ce PC : installe-le, ou choisis une autre IA ci-dessous.",
      "erreur",
    ];
  }
  return [`L'IA choisie (${nomMoteur(c)}) n'est pas utilisable pour l'instant : vérifie sa clé ou choisis-en une autre.`, "erreur"];
}

// A field that must be filled before its action: says so and takes the focus.
function manque(champ, statut, message) {
  if (champ.value.trim()) return false;
  statut.dire(message, "erreur");
  champ.focus();
  return true;
}

// The badge of the chosen engine, green when it can be used.
function choisie(actif, prete) {
  return actif ? [" ", el("span", { classe: prete ? "pastille ok" : "pastille attention", texte: "Choisie" })] : [];
}

export function monter(conteneur) {
  const titre = el("h2", { classe: "volet-titre", tabindex: "-1", texte: "Connexion à l'IA" });
  const etatGeneral = ligneStatut();
  const statut = ligneStatut();
  const corps = el("div", { classe: "connexion-corps" });
  let ferme = false;

  // Every change of engine gives the new connection record: redraw from it, tell the page.
  function apresChangement(r, message) {
    if (r && r.ok === false) statut.dire(String(r.message ?? ""), "erreur");
    if (!r || typeof r !== "object" || !("moteur" in r)) return;
    dessiner(r);
    statut.dire(message, "ok");
    titre.focus();
    essayer(rafraichir());
  }

  async function utiliser(element, moteur, message) {
    const r = await agir(element, "Un instant…", () => appeler("utiliser", moteur));
    if (r !== ECHEC) apresChangement(r, message);
  }

  // --- Claude Code --------------------------------------------------------------------------
  function claudeCode(c) {
    const cc = c.claude_code || {};
    const ici = ligneStatut();
    const actions = el("div", { classe: "volet-ligne" });
    let etatTexte;
    if (!cc.installe) {
      etatTexte = "Pas installé sur ce PC.";
      const installer = bouton("Installer Claude Code", () =>
        agir(installer, "Ouverture…", async () => {
          await appeler("installer_claude_code");
          ici.dire("L'installation se poursuit dans une fenêtre à part. Quand elle est finie, clique sur « Vérifier à nouveau ».", "info");
        }),
      );
      actions.append(installer);
    } else if (!cc.connecte) {
      etatTexte = "Installé, pas encore connecté à un compte.";
      const connecter = bouton("Se connecter", () =>
        agir(connecter, "Ouverture…", async () => {
          const lance = await appeler("connecter_claude_code");
          if (lance) ici.dire("La connexion se poursuit dans une fenêtre à part. Une fois connecté, clique sur « Vérifier à nouveau ».", "info");
          else ici.dire("Claude Code est introuvable : installe-le d'abord, puis clique sur « Vérifier à nouveau ».", "erreur");
        }),
      );
      actions.append(connecter);
    } else {
      etatTexte = cc.abonnement ? `Connecté (${cc.abonnement}).` : "Connecté.";
    }
    if (c.moteur !== "claude_code") {
      const choisir = bouton("Utiliser Claude Code", () => utiliser(choisir, "claude_code", "Claude Code est maintenant l'IA utilisée."), Boolean(actions.childElementCount));
      actions.append(choisir);
    }
    return section(
      ["Claude Code", ...choisie(c.moteur === "claude_code", c.ia)],
      note("Avec un abonnement Claude, sans clé à gérer."),
      el("p", { classe: "connexion-etat", texte: etatTexte }),
      actions.childElementCount ? actions : null,
      ici.element,
    );
  }

  // --- Anthropic key ------------------------------------------------------------------------
  function cleApi(c) {
    const enregistree = Boolean(c.api && c.api.cle);
    const ici = ligneStatut();
    const champ = el("input", { type: "password", name: "cle_api", autocomplete: "off", spellcheck: "false", placeholder: enregistree ? "Colle une autre clé pour la remplacer" : "sk-ant-…" });
    const tester = bouton("Tester et utiliser", () => {
      if (manque(champ, ici, "Colle d'abord ta clé API dans le champ.")) return;
      return agir(tester, "Test en cours…", async () => {
        ici.dire("");
        const r = await appeler("cle_api", champ.value);
        if (r && r.ok) {
          champ.value = "";
          apresChangement(r, `${r.message || "Clé valide"} : la clé API Anthropic est maintenant l'IA utilisée.`);
        } else ici.dire(String((r && r.message) || "La clé n'a pas pu être testée."), "erreur");
      });
    });
    champ.addEventListener("keydown", (evt) => {
      if (evt.key === "Enter") tester.click();
    });
    const actions = el("div", { classe: "volet-ligne" }, tester);
    if (enregistree && c.moteur !== "api") {
      const reprendre = bouton("Utiliser la clé enregistrée", () => utiliser(reprendre, "api", "La clé API Anthropic est maintenant l'IA utilisée."), true);
      actions.append(reprendre);
    }
    return section(
      ["Clé API Anthropic", ...choisie(c.moteur === "api", c.ia), enregistree ? [" ", el("span", { classe: "pastille", texte: "Clé enregistrée" })] : []],
      el("p", { classe: "volet-note" }, "Crée une clé dans la console Anthropic (", el("span", { classe: "adresse", texte: PAGE_CLES_ANTHROPIC }), "), rubrique « API Keys ». Elle est gardée dans le coffre du système, jamais dans les réglages."),
      el("label", { classe: "volet-champ" }, el("span", { texte: "Clé API" }), champ),
      actions,
      ici.element,
    );
  }

  // --- OpenAI-compatible service ------------------------------------------------------------
  function compatible(c) {
    const fournisseurs = c.fournisseurs && typeof c.fournisseurs === "object" ? c.fournisseurs : {};
    const cles = Object.keys(fournisseurs);
    const reglage = c.compatible || {};
    const cleEnregistree = Boolean(reglage.cle);
    const ici = ligneStatut();

    const choixFournisseur = el(
      "select",
      { name: "fournisseur" },
      cles.map((cle) => el("option", { value: cle, texte: String(fournisseurs[cle].nom ?? cle) })),
    );
    const details = el("div", { classe: "connexion-fournisseur" });
    const adresse = el("input", { type: "text", name: "url", autocomplete: "off", spellcheck: "false", placeholder: "https://…/v1" });
    const champCle = el("input", { type: "password", name: "cle_compatible", autocomplete: "off", spellcheck: "false" });
    const blocCle = el("label", { classe: "volet-champ" }, el("span", { texte: "Clé API" }), champCle);
    const modele = el("select", { name: "modele" });
    const lister = bouton("Lister les modèles", () =>
      agir(lister, "Recherche…", async () => {
        ici.dire("");
        const r = await appeler("lister_modeles", adresse.value.trim(), champCle.value);
        if (r && r.ok) {
          const modeles = Array.isArray(r.modeles) ? r.modeles.map(String) : [];
          remplirModeles(modeles, modele.value);
          ici.dire(modeles.length ? `${modeles.length} modèle${modeles.length > 1 ? "s" : ""} proposé${modeles.length > 1 ? "s" : ""} : choisis-en un, ou laisse le choix automatique.` : "Ce service ne propose aucun modèle.", modeles.length ? "ok" : "erreur");
        } else ici.dire(String((r && r.message) || "Les modèles n'ont pas pu être listés."), "erreur");
      }),
      true,
    );

    function remplirModeles(modeles, garde) {
      const options = [el("option", { value: "", texte: "Choix automatique" })];
      for (const m of modeles) options.push(el("option", { value: m, texte: m }));
      if (garde && !modeles.includes(garde)) options.push(el("option", { value: garde, texte: garde }));
      vider(modele).append(...options);
      modele.value = garde || "";
    }

    function montrerFournisseur(premiere) {
      const cle = choixFournisseur.value;
      const f = fournisseurs[cle] || {};
      const memeQueReglage = cle === reglage.fournisseur;
      if (!premiere || !memeQueReglage) adresse.value = String(f.url ?? "");
      else adresse.value = String(reglage.url ?? f.url ?? "");
      remplirModeles([], memeQueReglage ? String(reglage.modele ?? "") : "");
      blocCle.hidden = f.cle === false;
      champCle.value = "";
      champCle.placeholder = cleEnregistree ? "Laisse vide pour garder la clé enregistrée" : "Colle ta clé";
      ici.dire("");
      const elements = [];
      if (f.note) elements.push(el("p", { classe: "connexion-avertissement", texte: String(f.note) }));
      if (f.lien) {
        const lien = String(f.lien);
        const ouvrir = bouton(f.cle === false ? "Page de téléchargement" : "Page des clés", () => agir(ouvrir, "", () => appeler("ouvrir_lien", lien)), true);
        ouvrir.title = `Ouvre ${lien} dans le navigateur`;
        elements.push(el("div", { classe: "volet-ligne" }, ouvrir, el("span", { classe: "adresse", texte: lien })));
      }
      vider(details).append(...elements);
    }
    choixFournisseur.addEventListener("change", () => montrerFournisseur(false));

    const tester = bouton("Tester et utiliser", () => {
      if (manque(adresse, ici, "Indique d'abord l'adresse de l'API du service.")) return;
      return agir(tester, "Test en cours…", async () => {
        ici.dire("Le service reçoit une courte question : la réponse peut prendre jusqu'à une minute.", "info");
        let r;
        try {
          r = await appeler("configurer_compatible", choixFournisseur.value, adresse.value.trim(), champCle.value, modele.value);
        } finally {
          ici.dire("");
        }
        if (r && r.ok) {
          champCle.value = "";
          apresChangement(r, `${r.message || "Connexion réussie"} : ${nomMoteur(r)} est maintenant l'IA utilisée.`);
        } else ici.dire(String((r && r.message) || "Le service n'a pas pu être testé."), "erreur");
      });
    });

    const actions = el("div", { classe: "volet-ligne" }, tester);
    if (reglage.fournisseur && c.moteur !== "compatible") {
      const reprendre = bouton("Utiliser le service enregistré", () => utiliser(reprendre, "compatible", `${majuscule(nomMoteur({ ...c, moteur: "compatible" }))} est maintenant l'IA utilisée.`), true);
      actions.append(reprendre);
    }

    if (cles.length) {
      choixFournisseur.value = cles.includes(reglage.fournisseur) ? reglage.fournisseur : cles[0];
      montrerFournisseur(true);
    }
    return section(
      ["Service compatible OpenAI", ...choisie(c.moteur === "compatible", c.ia)],
      note("Mistral, OpenAI, Gemini, ou un modèle sur ce PC (Ollama, LM Studio)."),
      el("label", { classe: "volet-champ" }, el("span", { texte: "Service" }), choixFournisseur),
      details,
      el("label", { classe: "volet-champ" }, el("span", { texte: "Adresse de l'API" }), adresse),
      blocCle,
      el("label", { classe: "volet-champ" }, el("span", { texte: "Modèle" }), modele),
      el("div", { classe: "volet-ligne" }, lister),
      actions,
      ici.element,
    );
  }

  // --- no engine ----------------------------------------------------------------------------
  function sansIa(c) {
    const actif = c.moteur === "aucun";
    const choisir = actif ? null : bouton("Travailler sans IA", () => utiliser(choisir, "aucun", "Tavelune travaille maintenant sans IA."), true);
    return section(
      ["Sans IA", ...choisie(actif, true)],
      note("Rien n'est envoyé : Tavelune montre les réponses préparées et les passages de tes documents."),
      choisir && el("div", { classe: "volet-ligne" }, choisir),
    );
  }

  function dessiner(c) {
    const [texte, genre] = resume(c);
    etatGeneral.dire(texte, genre);
    vider(corps).append(claudeCode(c), cleApi(c), compatible(c), sansIa(c));
  }

  const verifier = bouton("Vérifier à nouveau", () => charger(), true);

  async function charger() {
    statut.dire("");
    etatGeneral.dire("Vérification des IA disponibles… (quelques secondes)", "info");
    const r = await agir(verifier, "Vérification…", () => appeler("connexion"));
    if (ferme) return;
    if (r === ECHEC || !r || typeof r !== "object") {
      etatGeneral.dire("La vérification n'a pas abouti. Clique sur « Vérifier à nouveau » ; si cela recommence, redémarre Tavelune.", "erreur");
      return;
    }
    dessiner(r);
  }

  conteneur.append(
    el("div", { classe: "connexion-tete" }, titre, verifier),
    etatGeneral.element,
    statut.element,
    corps,
  );
  charger();
  return () => {
    ferme = true;
  };
}
