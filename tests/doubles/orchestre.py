"""Orchestrators built in the tests' own data folder, with a recording window.

    from doubles.orchestre import orchestre           # the fixture

    def test_quelque_chose(orchestre):
        d = orchestre(mode="entretien", reglages={"micro": False})
        orchestre.demarrer(d)                          # start-up and the event loop, on a thread
        ...

Every orchestrator built is stopped when the test ends, and what it wrote in the data folder
(settings, journals, usage, learned answers) is removed, before and after.
"""

import json
import os
import shutil
import threading
import types

import pytest

import copilote
from doubles.fenetre import FenetreEnregistreuse


def arguments(mode=None, connaissances=None, claude="haiku", effort="low", whisper="small"):
    """The command-line record as `copilote.main` parses it."""
    return types.SimpleNamespace(
        mode=mode, connaissances=connaissances, claude=claude, effort=effort, whisper=whisper
    )


def vider_donnees():
    """Removes from the data folder what an orchestrator writes there."""
    d = copilote.DONNEES
    if copilote.PREFS.is_dir():
        shutil.rmtree(copilote.PREFS)
    for fichier in [copilote.PREFS, copilote.CONSOMMATION]:
        fichier.unlink(missing_ok=True)
    # The answers offered to learn, beside each mode's documents.
    for offertes in d.glob("connaissances/*/a-valider.json"):
        offertes.unlink()
    for abime in d.glob("reglages.json.abime*"):
        abime.unlink()
    shutil.rmtree(copilote.APPELS, ignore_errors=True)


def vider_la_file(d):
    """Takes every pair waiting on the orchestrator's event queue, in order."""
    paires = []
    while not d.evenements.empty():
        paires.append(d.evenements.get_nowait())
    return paires


def ecrire_reglages(reglages):
    """A dict as the application writes it; a str or bytes exactly as given."""
    if isinstance(reglages, bytes):
        copilote.PREFS.write_bytes(reglages)
    elif isinstance(reglages, str):
        copilote.PREFS.write_text(reglages, encoding="utf-8")
    else:
        copilote.PREFS.write_text(json.dumps(reglages), encoding="utf-8")


class Fabrique:
    def __init__(self, monkeypatch):
        self.monkeypatch = monkeypatch
        self.construits = []
        self.fils = []

    def __call__(self, mode=None, reglages=None, moteur="aucun", outil=None, fenetre=True, **args):
        """Builds one. `reglages`: a dict merged over {"moteur": moteur} and written as the
        settings file, a str or bytes written as it stands, False for no file at all, or a
        callable that makes the data folder as the test wants, given the settings path.
        `outil`: the scripted `claude` (doubles.scenario_claude.OutilClaude), put first on PATH;
        the engine is then "claude_code" unless `moteur` says otherwise."""
        vider_donnees()
        if outil is not None:
            self.monkeypatch.setenv(
                "PATH", f"{outil.dossier_programme}{os.pathsep}{os.environ['PATH']}"
            )
            self.monkeypatch.setenv("CLAUDE_DOUBLE", str(outil.dossier))
            if moteur == "aucun":
                moteur = "claude_code"
        if reglages is None:
            reglages = {}
        if isinstance(reglages, dict):
            reglages = {"moteur": moteur, **reglages}
        if callable(reglages):
            reglages(copilote.PREFS)
        elif reglages is not False:
            ecrire_reglages(reglages)
        d = copilote.Divuzeda(arguments(mode=mode, **args))
        self.construits.append(d)
        if fenetre:
            d.fenetre = (
                fenetre if isinstance(fenetre, FenetreEnregistreuse) else FenetreEnregistreuse()
            )
        return d

    def demarrer(self, d):
        """Runs `d.demarrer()` on a thread of its own, as the window toolkit does."""
        fil = threading.Thread(target=d.demarrer, name="démarrage", daemon=True)
        fil.start()
        self.fils.append(fil)
        return fil

    def finir(self):
        for d in reversed(self.construits):
            d.arreter()
        for fil in self.fils:
            fil.join(10)
            assert not fil.is_alive(), "le démarrage ne s'est pas arrêté"
        self.construits.clear()
        vider_donnees()


@pytest.fixture
def orchestre(monkeypatch):
    fabrique = Fabrique(monkeypatch)
    yield fabrique
    fabrique.finir()
