// Short notices at the foot of the window. Never a dialog: nothing here takes the focus or
// waits for the user while a call goes on. Like the rest of the application, the page speaks
// French to the user with « tu », and says what to do next.
import { el } from "./texte.js";

const DUREES = { info: 6000, erreur: 12000 };
const VISIBLES = 3;

export function zoneMessages() {
  let z = document.getElementById("messages");
  if (!z) {
    z = el("div", { id: "messages", classe: "messages", "aria-live": "polite" });
    document.body.append(z);
  }
  return z;
}

// genre: "info" or "erreur". The same text shown twice is shown once, for longer.
export function signaler(texte, genre = "info") {
  const z = zoneMessages();
  const existant = [...z.querySelectorAll(".message")].find((m) => m.dataset.texte === texte);
  if (existant) existant.remove();
  const fermer = () => message.remove();
  const message = el(
    "div",
    { classe: `message message-${genre}`, role: genre === "erreur" ? "alert" : "status", dataset: { texte } },
    el("p", { texte }),
    el("button", {
      type: "button",
      classe: "message-fermer",
      "aria-label": "Fermer ce message",
      texte: "×",
      onclick: fermer,
    }),
  );
  z.append(message);
  const montres = z.querySelectorAll(".message");
  for (let i = 0; i < montres.length - VISIBLES; i++) montres[i].remove();
  setTimeout(fermer, DUREES[genre] ?? DUREES.info);
  return message;
}
