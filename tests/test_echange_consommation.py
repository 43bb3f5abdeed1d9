"""The usage ledger: one line of `consommation.jsonl` per AI request, the live session's total
per exchange, an event for every other request."""

import datetime
import json
import threading

import pytest

import copilote
from doubles.disque import disque_plein
from doubles.orchestre import orchestre  # noqa: F401
from doubles.usage import EvenementsUsage


def releve(fonction="direct", cout=None, modele="haiku", **compteurs):
    """A usage record as the engines hand it, keys in their order."""
    return {
        "fonction": fonction,
        "moteur": "claude_code",
        "modele": modele,
        **(compteurs or {"entree": 10, "sortie": 5, "cache_ecrit": 2, "cache_lu": 1}),
        "cout_usd": cout,
    }


@pytest.fixture
def d(orchestre):  # noqa: F811
    copilote._horloge_simulee()
    yield orchestre(mode="entretien")
    copilote._horloge_reelle()


@pytest.fixture
def usage(d):
    with EvenementsUsage() as evenements:
        yield evenements


def lignes():
    if not copilote.CONSOMMATION.exists():
        return []
    return copilote.CONSOMMATION.read_text(encoding="utf-8").splitlines()


def test_ligne_et_evenement_hors_direct(d, usage):
    date = datetime.datetime.fromtimestamp(copilote._maintenant()).strftime("%Y-%m-%d %H:%M:%S")
    d._usage(releve("test"))
    assert lignes() == [] and usage.lus() == []

    d._usage(releve("debrief", cout=0.00001, modele="modèle-é", entree=1200, sortie=300))
    assert lignes() == [
        f'{{"date": "{date}", "mode": "entretien", "fonction": "debrief", '
        '"moteur": "claude_code", "modele": "mod\\u00e8le-\\u00e9", "entree": 1200, '
        '"sortie": 300, "cout_usd": 1e-05}'
    ]
    assert usage.lus() == [
        (
            "ia_consommation",
            {
                "mode": "entretien",
                "demandes": 1,
                "fonction": "debrief",
                "moteur": "claude_code",
                "modele": "modèle-é",
                "entree": 1200,
                "sortie": 300,
                "cout_usd": 1e-05,
            },
        )
    ]
    assert d.conso == {}


def test_total_du_direct(d, usage):
    d._usage(releve(entree=10, sortie=5))
    assert json.loads(lignes()[-1])["cout_usd"] is None
    assert "recherches" not in json.loads(lignes()[-1])
    total = d.conso["direct"]
    assert total == {
        "demandes": 1,
        "entree": 10,
        "sortie": 5,
        "cache_ecrit": 0,
        "cache_lu": 0,
        "recherches": 0,
        "moteur": "claude_code",
        "modele": "haiku",
    }
    d._usage(releve(cout=0.000014, recherches=2))
    assert d.conso["direct"]["cout_usd"] == 0.00001
    d._usage(releve(cout=0.000013, modele="sonnet"))
    total = d.conso["direct"]
    assert list(total) == [
        "demandes", "entree", "sortie", "cache_ecrit", "cache_lu", "recherches",
        "moteur", "modele", "cout_usd",
    ]  # fmt: skip
    assert (total["demandes"], total["recherches"], total["modele"]) == (3, 2, "sonnet")
    assert total["cout_usd"] == 0.00002
    assert len(lignes()) == 3 and usage.lus() == []


def test_releves_simultanes_entiers(d):
    depart = threading.Barrier(8)

    def compter(fil):
        depart.wait()
        for n in range(50):
            d._usage(releve("fiches", modele=f"fil {fil} n° {n} " + "x" * 100))

    fils = [threading.Thread(target=compter, args=(f,)) for f in range(8)]
    for fil in fils:
        fil.start()
    for fil in fils:
        fil.join()
    modeles = sorted(json.loads(ligne)["modele"] for ligne in lignes())
    assert modeles == sorted(f"fil {f} n° {n} " + "x" * 100 for f in range(8) for n in range(50))


def test_fichier_impossible_rien_n_est_compte(d, usage):
    copilote.CONSOMMATION.mkdir()
    try:
        for fonction in ("direct", "debrief"):
            with pytest.raises(OSError):
                d._usage(releve(fonction))
    finally:
        copilote.CONSOMMATION.rmdir()
    assert d.conso == {} and usage.lus() == []


def test_disque_plein_la_ligne_entre_entiere_ou_pas_du_tout(d):
    d._usage(releve("debrief"))
    with disque_plein(copilote.DONNEES) as disque:
        disque.remplir()
        with pytest.raises(
            OSError, match="^Le relevé « .* » ne peut pas être écrit : le disque est plein.$"
        ):
            d._usage(releve("debrief", modele="x" * 6000))
        disque.liberer()
        d._usage(releve("debrief", modele="après"))
        assert [json.loads(ligne)["modele"] for ligne in lignes()] == ["haiku", "après"]
