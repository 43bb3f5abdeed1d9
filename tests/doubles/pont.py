"""The main page's bridge on an orchestrator of the tests' data folder, with a recording window.

    from doubles.pont import orchestre, pont          # both fixtures

    def test_quelque_chose(pont):
        api = pont(mode="entretien")                  # the arguments of the `orchestre` fixture
        api._c.fenetre.choix.append([chemin])         # what the next file dialog answers
        ...

`echange_debriefe` writes a past exchange and its debrief into the journal folder.
"""

import json

import pytest

import copilote
from doubles.orchestre import orchestre  # noqa: F401  (fixture)


@pytest.fixture
def pont(orchestre):  # noqa: F811
    return lambda **arguments: copilote.Api(orchestre(**arguments))


def echange_debriefe(identifiant, libelle, debrief):
    """`identifiant`.txt with its header and one line of the other party, and its debrief."""
    (copilote.APPELS / f"{identifiant}.txt").write_text(
        f"=== {libelle} · 02/01/2023 10:00:00 · usage=commercial ===\n"
        "[10:00:05] Client : Bonjour.\n",
        encoding="utf-8",
    )
    (copilote.APPELS / f"{identifiant}-debrief.json").write_text(
        json.dumps(debrief), encoding="utf-8"
    )
