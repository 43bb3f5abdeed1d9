"""The application started as a user starts it, in a process of its own, with an observer that
reads its real window.

    with Application(tmp_path, "--mode", "entretien") as appli:
        appli.pret()                                 # the page has loaded in the window
        texte = appli.js("document.body.innerText")  # a script's value in the page
        etat = appli.appeler("etat")                 # a bridge call made from the page
        appli.fermer()                               # as the user closes the window
        assert appli.fin() == 0

Run as a program, this file is the launcher: it calls `copilote.main()` and, beside it, runs an
observer thread that reads the page through the toolkit's `evaluate_js` when the test asks, and
closes the window as the user would. It changes nothing in the application. When the
environment names an analytics service (TAVELUNE_ESSAI_USAGE), the application's usage events
go to it.
"""

from __future__ import annotations

import itertools
import json
import os
import queue
import re
import subprocess
import sys
import threading
import time
from pathlib import Path

_MARQUE = "«observateur» "
_ICI = Path(__file__).resolve()


# --- In the application's process -------------------------------------------------------------


def _observer():
    import webview

    while not webview.windows:
        time.sleep(0.01)
    fenetre = webview.windows[0]
    fenetre.events.loaded.wait()

    def repondre(reponse):
        print(_MARQUE + json.dumps(reponse), flush=True)

    repondre({"pret": True})
    for ligne in sys.stdin:
        demande = json.loads(ligne)
        if "fermer" in demande:
            fenetre.destroy()
        elif "echouer" in demande:
            _echouer(demande["echouer"])
        elif "rappels" in demande:
            repondre({"valeur": len(fenetre._callbacks)})
        elif "fenetre" in demande:
            valeur = {nom: getattr(fenetre, nom) for nom in _ATTRIBUTS_FENETRE}
            repondre({"valeur": {**valeur, "icone": _icone(fenetre)}})
        else:
            try:
                repondre({"valeur": fenetre.evaluate_js(demande["js"])})
            except Exception as e:
                repondre({"erreur": f"{type(e).__name__}: {e}"})


_ATTRIBUTS_FENETRE = [
    "title",
    "x",
    "y",
    "width",
    "height",
    "min_size",
    "on_top",
    "background_color",
]


def _icone(fenetre):
    """The size of the icon that the native window shows, read on the toolkit's loop as the
    toolkit reads its own sizes; None without one."""
    from gi.repository import GLib

    lue = queue.Queue()

    def lire():
        icone = fenetre.native.get_icon()
        lue.put(icone and [icone.get_width(), icone.get_height()])

    GLib.idle_add(lire)
    return lue.get(timeout=10)


def _echouer(message):
    """A failure that escapes a thread of the interpreter, then one of the application's."""
    import copilote

    def lever():
        raise ValueError(message)

    fil = threading.Thread(target=lever, name="essai")
    fil.start()
    fil.join()
    copilote._fil_en_echec(message)


def _lancer():
    # Loaded first and alone, as by the launcher: the application's module sets the process
    # up before anything else opens a file.
    import copilote

    if service := os.environ.get("TAVELUNE_ESSAI_USAGE"):
        import beta

        beta._editeur(hote=service, cle_projet="cle-de-test")
    threading.Thread(target=_observer, name="observateur", daemon=True).start()
    copilote.main()


# --- In the test's process -------------------------------------------------------------------


class Application:
    """The application in a child process, with its own data and runtime folders under
    `dossier` (so that instances of different tests never meet). `environnement` adds to the
    test's own environment; without `console` the process has no standard error, as when it
    is started from the desktop."""

    def __init__(self, dossier, *options, environnement=None, console=True):
        from doubles.hub import cache_sans_parakeet  # in the test's process only

        self.donnees = Path(dossier) / "donnees"
        self.donnees.mkdir(parents=True, exist_ok=True)
        execution = Path(dossier) / "run"
        execution.mkdir(mode=0o700, exist_ok=True)
        env = {
            **os.environ,
            "HF_HUB_CACHE": str(cache_sans_parakeet(dossier)),
            "TAVELUNE_DONNEES": str(self.donnees),
            "XDG_RUNTIME_DIR": str(execution),
            **(environnement or {}),
        }
        self._reponses = queue.Queue()
        self._erreurs = []
        self._numeros = itertools.count()
        self.processus = subprocess.Popen(
            [sys.executable, str(_ICI), *options],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            env=env,
            preexec_fn=None if console else lambda: os.close(2),
            text=True,
            encoding="utf-8",
        )
        self._lecteurs = [
            threading.Thread(target=self._lire_sortie, daemon=True),
            threading.Thread(target=self._lire_erreurs, daemon=True),
        ]
        for lecteur in self._lecteurs:
            lecteur.start()

    def _lire_sortie(self):
        for ligne in self.processus.stdout:
            if ligne.startswith(_MARQUE):
                self._reponses.put(json.loads(ligne[len(_MARQUE) :]))

    def _lire_erreurs(self):
        for ligne in self.processus.stderr:
            self._erreurs.append(ligne)

    @property
    def erreurs(self):
        """What the application wrote on its standard error so far."""
        return "".join(self._erreurs)

    def _reponse(self, delai):
        try:
            return self._reponses.get(timeout=delai)
        except queue.Empty:
            raise AssertionError(
                f"la fenêtre ne répond pas (code {self.processus.poll()}) :\n{self.erreurs}"
            ) from None

    def pret(self, delai=60.0):
        """Waits until the page has loaded in the window."""
        assert self._reponse(delai) == {"pret": True}
        return self

    def js(self, expression, delai=30.0):
        """The value of a script in the page, as the toolkit returns it."""
        self._envoyer({"js": expression})
        reponse = self._reponse(delai)
        if "erreur" in reponse:
            raise AssertionError(reponse["erreur"])
        return reponse["valeur"]

    def attendre(self, expression, delai=30.0):
        """Polls a script in the page until its value is true; returns that value."""
        fin = time.monotonic() + delai
        while True:
            valeur = self.js(expression)
            if valeur:
                return valeur
            if time.monotonic() > fin:
                raise AssertionError(f"la page n'a jamais donné « {expression} »")
            time.sleep(0.1)

    def promesse(self, script, delai=30.0):
        """Runs a script whose value is a Promise; {"valeur": …} or {"erreur": name, message}."""
        cle = f"__essai{next(self._numeros)}"
        self.js(
            f"(() => {{ Promise.resolve().then(() => {script}).then("
            f"v => window.{cle} = {{valeur: v === undefined ? null : v}}, "
            f"e => window.{cle} = {{erreur: String(e && e.name), message: String(e && e.message)}}"
            f"); return true; }})()"
        )
        return self.attendre(f"window.{cle}", delai)

    def appeler(self, nom, *arguments, delai=30.0):
        """A bridge call from the page, `pywebview.api.<nom>(…)`; its result or its error."""
        liste = json.dumps(list(arguments))
        return self.promesse(f"pywebview.api[{json.dumps(nom)}](...{liste})", delai)

    def fenetre(self, delai=30.0):
        """The main window's title, position, sizes, on-top flag, background colour and the
        size of its icon."""
        self._envoyer({"fenetre": True})
        return self._reponse(delai)["valeur"]

    def rappels(self, delai=30.0):
        """How many entries the toolkit's window keeps for the results of page scripts."""
        self._envoyer({"rappels": True})
        return self._reponse(delai)["valeur"]

    def echouer(self, message):
        """Makes a failure escape a thread of the interpreter, then one of the application's."""
        self._envoyer({"echouer": message})

    def _envoyer(self, demande):
        self.processus.stdin.write(json.dumps(demande) + "\n")
        self.processus.stdin.flush()

    def fermer(self):
        """Closes the main window, as the user does."""
        self._envoyer({"fermer": True})

    def fin(self, delai=30.0):
        """Waits for the process to end; its exit status."""
        try:
            code = self.processus.wait(delai)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"l'application ne s'est pas arrêtée :\n{self.erreurs}") from None
        for lecteur in self._lecteurs:
            lecteur.join(5)
        return code

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.processus.poll() is None:
            self.processus.kill()
            self.processus.wait(10)


if __name__ == "__main__":
    _lancer()


def traces_du_journal(dossier) -> list[str]:
    """The type of each failure whose trace erreurs.log holds, in order (a chained failure
    counts once, as its last)."""
    journal = Path(dossier) / "donnees" / "erreurs.log"
    if not journal.exists():
        return []
    types = []
    suite = False  # the next trace is the cause of the one before
    for ligne in journal.read_text(encoding="utf-8").splitlines():
        if ligne.startswith(("During handling", "The above exception")):
            suite = True
        elif trouve := re.match(r"([\w.]+Error): ", ligne):
            if suite:
                types.pop()
            types.append(trouve[1].rsplit(".", 1)[-1])
            suite = False
    return types


def fermeture_pendant_une_attente(dossier: Path, journaux: dict[str, str], appel: str):
    """The real window on a compatible service that never answers, closed once `appel` (a
    bridge call, as the page writes it) has reached that service: the exit status and how long
    the process took to end from the closing. `journaux`: the journal folder's files by name."""
    # Imported here: the application's process runs this file too, without the doubles.
    from doubles.pair_http import PairHttp, Reponse

    with PairHttp(Reponse(retenue=True)) as muet:
        reglages = {"moteur": "compatible", "compatible": {"url": f"{muet.url}/v1", "modele": "m"}}
        appels = dossier / "donnees" / "appels"
        appels.mkdir(parents=True)
        for nom, texte in journaux.items():
            (appels / nom).write_text(texte, encoding="utf-8")
        (dossier / "donnees" / "reglages.json").write_text(json.dumps(reglages))
        with Application(dossier) as appli:
            appli.pret()
            appli.js(f"window.pywebview.api.{appel}; true")
            muet.attendre(1, delai=30)
            debut = time.monotonic()
            appli.fermer()
            return appli.fin(), time.monotonic() - debut


# What the desktop's own libraries log on their own: "(Tavelune:PID): …", and GLib warnings of
# the web process, "** (WebKitWebProcess:PID): WARNING **: …".
_DU_BUREAU = re.compile(r"^(\*\* )?\([\w.-]+:\d+\): ")


def nos_lignes(sortie: str) -> list[str]:
    """The lines of a standard error that the application or its start-up wrote."""
    return [ligne for ligne in sortie.splitlines() if ligne and not _DU_BUREAU.match(ligne)]
