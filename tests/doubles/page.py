"""The main page in a real browser, with the application's bridge replaced by a scripted one.

    from doubles.page import Echec, etat_page, page  # noqa: F401  (fixture)

    def test_quelque_chose(page):
        page.ouvrir(etat=etat_page(ecoute="ecoute"), reponses={"demander": "note"})
        page.recevoir("client", {"heure": "10:00:00", "texte": "Bonjour"})
        page.onglet.get_by_role("button", name="Terminer").click()
        assert page.appels("terminer") == [[]]

The resources folder is served over HTTP on the loopback interface (modules do not load from
file://) and shown by Debian's chromium, headless. The bridge is a fake `window.pywebview.api`
that comes, as the toolkit's does, once the page has loaded, then fires `pywebviewready`.
Each of its methods records its arguments and answers with the test's scripted value (null
by default; `etat` answers `etat_page()`), fails, or waits until the test releases it. A
page error, an error on the console (a blocked script, a broken module), a dialog box or a
request to any other address fails the test.
"""

import atexit
import functools
import http.server
import json
import os
import pathlib
import threading

import pytest
from playwright.sync_api import sync_playwright

import copilote

RESSOURCES = pathlib.Path(__file__).resolve().parents[2] / "ressources"
CHROMIUM = "/usr/bin/chromium"
GRAND = {"width": 520, "height": 860}
PETIT = {"width": 400, "height": 520}

# The bridge's methods, as the window exposes them to the page.
METHODES = list(copilote.Api.PUBLIQUES)

REGLAGES = {
    "auto": True,
    "epingle": True,
    "taille": 17,
    "format": "phrases",
    "micro": True,
    "interlocuteur_nom": "",
    "moteur": "claude_code",
}


class Echec:
    """A scripted result that fails the call, as a Python exception does through the toolkit."""

    def __init__(self, message, classe="RuntimeError"):
        self.message, self.classe = message, classe


def _reponse(valeur):
    if isinstance(valeur, Echec):
        return {"erreur": valeur.message, "classe": valeur.classe}
    return {"valeur": valeur}


def cote_transcription(moteur="Parakeet", raison=None, etat="pret"):
    """One side's recogniser, as `etat()` gives it."""
    return {"moteur": moteur, "raison": raison, "etat": etat}


def etat_page(reglages=None, **cles):
    """A page state as `etat()` gives it, for a fresh sales call; keys given replace the
    defaults, and `reglages` is merged into the default settings."""
    e = {
        "titre": "Appel commercial",
        "interlocuteur": "le client",
        "reglages": {**REGLAGES, **(reglages or {})},
        "mode": "commercial",
        "version": "1.0.0",
        "avis": "",
        "systeme": "windows",
        "premiere_fois": False,
        "statistiques": True,
        "avis_integre": False,
        "mise_a_jour": None,
        "ia": True,
        "a_valider": 0,
        "ecoute": "veille",
        "transcription": {"lui": cote_transcription(), "moi": cote_transcription()},
        "documents": [],
    }
    e.update(cles)
    return e


_PONT = r"""
(() => {
  const config = %s;
  const appels = [];
  const retenus = {};
  function repondre(nom, args) {
    appels.push([nom, JSON.parse(JSON.stringify(args))]);
    const r = config.reponses[nom];
    if (r && r.retenir) return new Promise((resoudre, rejeter) => (retenus[nom] ||= []).push({ resoudre, rejeter }));
    if (r && "erreur" in r) {
      const e = new Error(r.erreur);
      e.name = r.classe;
      return Promise.reject(e);
    }
    return Promise.resolve(r ? JSON.parse(JSON.stringify(r.valeur)) : null);
  }
  function installer() {
    const api = {};
    for (const nom of config.methodes) api[nom] = (...args) => repondre(nom, args);
    window.pywebview = { api, platform: "gtkwebkit2", token: "" };
    window.dispatchEvent(new CustomEvent("pywebviewready"));
  }
  window.__pontFactice = { config, appels, retenus, installer };
  if (config.pont) window.addEventListener("load", installer, { once: true });
})();
"""


class Monde:
    """The HTTP server of the resources and the browser, started once for the test run."""

    def __init__(self):
        gestionnaire = functools.partial(_Fichiers, directory=str(RESSOURCES))
        self.serveur = http.server.ThreadingHTTPServer(("127.0.0.1", 0), gestionnaire)
        self.adresse = "http://127.0.0.1:%d" % self.serveur.server_address[1]
        self.fil = threading.Thread(target=self.serveur.serve_forever, daemon=True)
        self.fil.start()
        self.playwright = sync_playwright().start()
        self.navigateur = self.playwright.chromium.launch(executable_path=CHROMIUM, headless=True)

    def fermer(self):
        self.navigateur.close()
        self.playwright.stop()
        self.serveur.shutdown()
        self.serveur.server_close()


class _Fichiers(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


_monde = None


def monde():
    global _monde
    if _monde is None:
        _monde = Monde()
        atexit.register(_monde.fermer)
    return _monde


class PageTavelune:
    def __init__(self, onglet, adresse, dossier_captures):
        self.onglet = onglet
        self.adresse = adresse
        self.captures = dossier_captures
        self.erreurs = []
        onglet.on("pageerror", lambda e: self.erreurs.append("page : %s" % e))
        onglet.on(
            "console",
            lambda m: m.type == "error" and self.erreurs.append("console : %s" % m.text),
        )
        onglet.on("dialog", self._dialogue)

    def _dialogue(self, dialogue):
        self.erreurs.append("boîte de dialogue : %s" % dialogue.message)
        dialogue.dismiss()

    def ouvrir(self, etat=None, reponses=None, pont=True, taille=GRAND, jusqua="load"):
        """Loads interface.html. `reponses` maps a method name to its result (or an `Echec`);
        `etat` is the result of `etat()` (by default `etat_page()`). `jusqua` is the load step
        to wait for."""
        scriptees = {"etat": etat_page() if etat is None else etat, **(reponses or {})}
        config = {
            "methodes": METHODES,
            "pont": pont,
            "reponses": {nom: _reponse(v) for nom, v in scriptees.items()},
        }
        self.onglet.set_viewport_size(taille)
        self.onglet.add_init_script(_PONT % json.dumps(config))
        self.onglet.goto(self.adresse + "/interface.html", wait_until=jusqua)
        return self

    def _regler(self, nom, reponse):
        self.onglet.evaluate(
            "([nom, r]) => { window.__pontFactice.config.reponses[nom] = r; }", [nom, reponse]
        )

    def repondre(self, nom, valeur):
        """The next calls of `nom` return `valeur` (or fail, for an `Echec`)."""
        self._regler(nom, _reponse(valeur))

    def retenir(self, nom):
        """The next calls of `nom` wait until `liberer`."""
        self._regler(nom, {"retenir": True})

    def liberer(self, nom, valeur=None, erreur=None):
        """Ends the waiting calls of `nom` with `valeur`, or fails them with `erreur`."""
        self.onglet.evaluate(
            """([nom, valeur, erreur]) => {
              for (const r of window.__pontFactice.retenus[nom] || []) {
                if (erreur === null) r.resoudre(valeur);
                else r.rejeter(new Error(erreur));
              }
              window.__pontFactice.retenus[nom] = [];
            }""",
            [nom, valeur, erreur],
        )

    def installer_pont(self):
        """Gives the bridge now, to a page opened with `pont=False`."""
        self.onglet.evaluate("window.__pontFactice.installer()")

    def appels(self, nom=None):
        """The recorded calls: (name, arguments) pairs, or the argument lists of `nom`."""
        tous = self.onglet.evaluate("window.__pontFactice.appels")
        if nom is None:
            return [(n, a) for n, a in tous]
        return [a for n, a in tous if n == nom]

    def recevoir(self, genre, valeur=None):
        """A page event, as the application sends it."""
        self.onglet.evaluate("([g, v]) => recevoir(g, v)", [genre, valeur])

    def capture(self, nom, taille=GRAND):
        """A screenshot at that size, in the folder CAPTURES_PAGE names (else the test's own)."""
        self.onglet.set_viewport_size(taille)
        self.onglet.evaluate(
            "() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))"
        )
        chemin = self.captures / ("%s-%dx%d.png" % (nom, taille["width"], taille["height"]))
        self.onglet.screenshot(path=str(chemin))
        return chemin


@pytest.fixture
def page(tmp_path):
    m = monde()
    contexte = m.navigateur.new_context(viewport=GRAND, locale="fr-FR")
    sorties = []

    def filtrer(route):
        if route.request.url.startswith(m.adresse + "/"):
            route.continue_()
        else:
            sorties.append(route.request.url)
            route.abort()

    contexte.route("**/*", filtrer)
    dossier = pathlib.Path(os.environ.get("CAPTURES_PAGE") or tmp_path)
    dossier.mkdir(parents=True, exist_ok=True)
    p = PageTavelune(contexte.new_page(), m.adresse, dossier)
    yield p
    contexte.close()
    assert not sorties, "la page a demandé : %s" % sorties
    assert not p.erreurs, "\n".join(p.erreurs)
