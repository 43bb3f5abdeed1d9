"""./mesurer's output: one line per row, in JSON or as a table, whatever type of number a row
measures with."""

import importlib.util
import json
from pathlib import Path

import numpy as np
import pytest

OUTILS = Path(__file__).resolve().parents[1] / "outils"


@pytest.fixture
def mesurer(monkeypatch):
    spec = importlib.util.spec_from_file_location("mesurer_teste", OUTILS / "mesurer.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    commun = module.Mesure
    # The speech rows measure with NumPy, whose numbers and comparisons are no Python ones.
    rangees = [
        commun("simple", "ms", lambda: 0.25, 1),
        commun("flottant32", "s", lambda: np.float32(0.625), 0.5),
        commun("flottant64", "%", lambda: np.float64(2.0), np.float64(3)),
        commun("reference", "µs", lambda: np.int64(7)),
    ]
    monkeypatch.setattr(module, "toutes_les_mesures", lambda: rangees)
    return module


def test_json_en_nombres_et_booleens_simples(mesurer, capsys):
    assert mesurer.main(["--json"]) == 1  # one row is over its target
    lignes = [json.loads(ligne) for ligne in capsys.readouterr().out.splitlines()]
    assert lignes == [
        {"nom": "simple", "valeur": 0.25, "unite": "ms", "cible": 1, "tenu": True},
        {"nom": "flottant32", "valeur": 0.625, "unite": "s", "cible": 0.5, "tenu": False},
        {"nom": "flottant64", "valeur": 2.0, "unite": "%", "cible": 3.0, "tenu": True},
        {"nom": "reference", "valeur": 7, "unite": "µs", "cible": None, "tenu": None},
    ]


def test_tableau(mesurer, capsys):
    assert mesurer.main(["simple", "flottant32", "reference"]) == 1
    lignes = capsys.readouterr().out.splitlines()
    assert [ligne.split()[0] for ligne in lignes] == ["simple", "flottant32", "reference"]
    assert lignes[0].endswith("tenu") and lignes[1].endswith("NON TENU")
    assert lignes[2].endswith("référence")


def test_une_rangee_en_echec_n_arrete_pas_les_suivantes(mesurer, monkeypatch, capsys):
    def echouer():
        raise RuntimeError("la page ne s'est pas chargée")

    rangees = [mesurer.Mesure("cassee", "s", echouer, 1), mesurer.Mesure("apres", "ms", lambda: 2)]
    monkeypatch.setattr(mesurer, "toutes_les_mesures", lambda: rangees)
    assert mesurer.main(["--json"]) == 1
    sortie = capsys.readouterr()
    assert [json.loads(ligne) for ligne in sortie.out.splitlines()] == [
        {"nom": "cassee", "valeur": None, "unite": "s", "cible": 1, "tenu": False},
        {"nom": "apres", "valeur": 2, "unite": "ms", "cible": None, "tenu": None},
    ]
    assert "la page ne s'est pas chargée" in sortie.err
    assert mesurer.main([]) == 1
    assert capsys.readouterr().out.splitlines()[0].split()[:2] == ["cassee", "échec"]


@pytest.fixture
def parole(mesurer):
    chemin = OUTILS / "mesures" / "parole.py"
    spec = importlib.util.spec_from_file_location("parole_teste", chemin)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# One take whose speech ends at 10.0 s; each recognition takes 0.2 s, the final one ends at 11.0.
@pytest.mark.parametrize(
    "instantane, debut, anticipation",
    [
        (10.3, 10.35, 0.35),  # taken once the speech had ended: its text is the first
        (9.8, 10.35, 0.8),  # taken in a pause, recognised after the end: the final is first
        (9.8, 9.85, 0.8),
        (None, None, 0.8),  # no snapshot
    ],
)
def test_une_prise_jugee_sur_l_instant_de_son_instantane(parole, instantane, debut, anticipation):
    reconnaissances = [(10.8, 11.0)]
    evenements = []
    if instantane is not None:
        reconnaissances.insert(0, (debut, debut + 0.2))
        evenements = [("instantane", instantane, None), ("anticipe", debut + 0.2, "Bonjour")]
    evenements.append(("final", 11.0, "Bonjour"))

    def avant(instant):
        return max((r for r in reconnaissances if r[1] <= instant), key=lambda r: r[1])

    assert parole.juger(evenements, 10.0, avant) == pytest.approx((anticipation, 0.8))
    with pytest.raises(RuntimeError, match="aucun texte final"):
        parole.juger(evenements[:-1], 10.0, avant)
