"""A desktop opener first on PATH that writes down what it is asked to open.

    from doubles.ouvreur import ouvreur      # fixture: `ouvreur(n)` gives the first n targets

`enregistrer_ouvertures(dossier, monkeypatch, attente)` makes one that takes `attente` seconds
before it ends, to show that nobody waits for it.
"""

import os
import time

import pytest


def enregistrer_ouvertures(dossier, monkeypatch, attente=0):
    outils = dossier / "ouvreur"
    outils.mkdir()
    journal = dossier / "ouvertures.txt"
    script = outils / "xdg-open"
    pause = f"sleep {attente}\n" if attente else ""
    script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{journal}'\n{pause}")
    script.chmod(0o755)
    monkeypatch.setenv("PATH", f"{outils}{os.pathsep}{os.environ['PATH']}")

    def ouvertures(nombre):
        """The first `nombre` targets opened, once they have come (at most 5 s)."""
        fin = time.monotonic() + 5
        while time.monotonic() < fin:
            if journal.exists() and len(journal.read_text().splitlines()) >= nombre:
                break
            time.sleep(0.02)
        return journal.read_text().splitlines() if journal.exists() else []

    return ouvertures


@pytest.fixture
def ouvreur(tmp_path, monkeypatch):
    return enregistrer_ouvertures(tmp_path, monkeypatch)
