// Outside text (transcripts, titles, file names, answers) enters the page as text only.
// The one door for HTML is `insererHtmlAssaini`, for what the application has sanitised.

// el("p", {classe: "x", texte: "…", onclick: f, dataset: {id: 3}}, enfant, "texte", …)
// Children that are not nodes become text nodes; null, undefined and false are skipped.
export function el(balise, proprietes = {}, ...enfants) {
  const e = document.createElement(balise);
  for (const [cle, valeur] of Object.entries(proprietes)) {
    if (valeur === undefined || valeur === null || valeur === false) continue;
    if (cle === "classe") e.className = valeur;
    else if (cle === "texte") e.textContent = String(valeur);
    else if (cle === "dataset") Object.assign(e.dataset, valeur);
    else if (cle.startsWith("on")) e.addEventListener(cle.slice(2), valeur);
    else if (cle === "href") throw new Error("Aucun lien ne doit naviguer : montrer l'adresse en texte.");
    else e.setAttribute(cle, valeur === true ? "" : String(valeur));
  }
  ajouter(e, ...enfants);
  return e;
}

export function ajouter(parent, ...enfants) {
  for (const enfant of enfants.flat(Infinity)) {
    if (enfant === undefined || enfant === null || enfant === false) continue;
    parent.append(enfant instanceof Node ? enfant : String(enfant));
  }
  return parent;
}

// Writes only what differs from what the element holds, so that a value sent several times a
// second (the sound level) costs the page no style, layout or paint while it stays the same.
// changer(e, {texte: "…", dataset: {etat: "voix"}, style: {opacity: "0.5"}, attributs: {…}})
export function changer(e, { texte, dataset = {}, style = {}, attributs = {} }) {
  if (texte !== undefined && e.textContent !== texte) e.textContent = texte;
  for (const [cle, valeur] of Object.entries(dataset)) if (e.dataset[cle] !== valeur) e.dataset[cle] = valeur;
  for (const [cle, valeur] of Object.entries(style)) if (e.style[cle] !== valeur) e.style[cle] = valeur;
  for (const [cle, valeur] of Object.entries(attributs))
    if (e.getAttribute(cle) !== valeur) e.setAttribute(cle, valeur);
}

export function vider(e) {
  e.replaceChildren();
  return e;
}

// Upper case on the first letter only: "le client" → "Le client".
export function majuscule(texte) {
  const t = String(texte ?? "");
  return t.charAt(0).toUpperCase() + t.slice(1);
}

const ELEMENTS_INTERDITS = "script, iframe, frame, object, embed, form, base, meta, link, style, audio, video, source";

// Inserts HTML that the application has already sanitised (a viewed document). Links become
// their text followed by their address, so that nothing navigates and the address can be
// copied; images other than data: ones are dropped, since nothing is fetched from outside.
export function insererHtmlAssaini(conteneur, html) {
  const modele = document.createElement("template");
  modele.innerHTML = String(html ?? "");
  const racine = modele.content;
  racine.querySelectorAll(ELEMENTS_INTERDITS).forEach((e) => e.remove());
  racine.querySelectorAll("img").forEach((img) => {
    if (!(img.getAttribute("src") || "").startsWith("data:")) img.remove();
  });
  racine.querySelectorAll("*").forEach((e) => {
    for (const attribut of [...e.attributes]) {
      if (attribut.name.startsWith("on") || attribut.name === "style") e.removeAttribute(attribut.name);
    }
  });
  racine.querySelectorAll("a").forEach((a) => {
    const adresse = a.getAttribute("href");
    const lien = el("span", { classe: "lien-inerte" }, ...a.childNodes);
    if (adresse && adresse !== lien.textContent.trim()) {
      lien.append(" ", el("span", { classe: "adresse", texte: `(${adresse})` }));
    }
    a.replaceWith(lien);
  });
  conteneur.replaceChildren(racine);
  return conteneur;
}
