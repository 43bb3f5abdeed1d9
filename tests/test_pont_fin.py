"""Ending the exchange under way, from the page: listening off, a new exchange, standby."""

import pathlib

import pytest

import copilote
from doubles.attente import attendre
from doubles.direct import direct, file, orchestre, plongeur  # noqa: F401

PAUSE = "En pause : rien n'est écouté ni envoyé"


@pytest.fixture
def horloge():
    copilote._horloge_simulee()
    yield
    copilote._horloge_reelle()


@pytest.mark.parametrize("entrees", [0, 1, 2])
def test_terminer(direct, entrees):  # noqa: F811
    d = direct()
    a = copilote.Api(d)
    ancien, numero = pathlib.Path(d.journal), d._echange
    for i in range(entrees):
        d.noter(f"[10:00:0{i}] Client : Phrase {i}.")
    file(d)
    # Two entries are enough for a debrief, which starts on its own thread.
    assert a.terminer() == (ancien.stem if entrees >= 2 else None)
    assert d.ecoute_active is False and d._echange != numero
    assert not pathlib.Path(d.journal).exists()
    if entrees:
        assert len(ancien.read_text(encoding="utf-8").splitlines()) == 1 + entrees
    else:
        assert not ancien.exists()
    attendre(lambda: not d.debriefs_en_cours)
    paires = file(d)
    debriefs = [p for p in paires if p[0] == "debrief_fin"]
    assert debriefs == ([("debrief_fin", {"id": ancien.stem})] if entrees >= 2 else [])
    en_pause = [("statut", PAUSE), ("ecoute", "pause")]
    en_veille = [("statut", copilote.VEILLE_STATUT), ("ecoute", "veille")]
    assert [p for p in paires if p[0] != "debrief_fin"] == (
        en_pause if entrees else en_veille
    ) + en_veille
    assert ancien.with_name(ancien.stem + "-debrief.json").exists() is (entrees >= 2)


def test_echanges_d_une_meme_seconde(orchestre, horloge):  # noqa: F811
    d = orchestre()
    a = copilote.Api(d)
    journaux, numeros = [d.journal], [d._echange]
    d.noter("[10:00:00] Client : Bonjour.")
    for _ in range(2):  # after a written journal, then after one never written
        assert a.nouvel_echange() is None
        journaux.append(d.journal)
        numeros.append(d._echange)
    d.noter("[10:00:00] Client : Rebonjour.")
    assert len(set(numeros)) == 3 and len(set(journaux)) == 3
    assert all(copilote.IDENTIFIANT_ECHANGE.match(j.stem) for j in journaux)
    assert sorted(journaux) == journaux  # the newest exchange still sorts last
    assert journaux[0].read_text(encoding="utf-8").splitlines()[1:] == [
        "[10:00:00] Client : Bonjour."
    ]
    assert not journaux[1].exists()
    # From the disk alone, as a restart in this second sees it, the written journals are taken.
    assert copilote.nouveau_journal() == journaux[1]
