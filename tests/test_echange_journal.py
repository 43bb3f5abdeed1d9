"""The journal of an exchange: its header, written with its first line, and whole lines."""

import datetime
import threading

import pytest

import copilote
from doubles.orchestre import orchestre  # noqa: F401


@pytest.fixture
def horloge():
    copilote._horloge_simulee()
    yield copilote._avancer
    copilote._horloge_reelle()


def lignes(d):
    return d.journal.read_text(encoding="utf-8").splitlines()


def date_d_entete():
    return datetime.datetime.fromtimestamp(copilote._maintenant()).strftime("%d/%m/%Y %H:%M:%S")


def test_entete_avec_la_premiere_ligne(orchestre, horloge):
    d = orchestre(mode="commercial")
    assert d.journal.parent == copilote.APPELS and not d.journal.exists()
    horloge(5)
    quand = date_d_entete()
    d.noter("[10:00:00] Client : Bonjour.")
    horloge(60)
    d.noter("[10:01:00] Moi : Deux\nlignes")
    assert lignes(d) == [
        f"=== Appel commercial · {quand} · usage=commercial ===",
        "[10:00:00] Client : Bonjour.",
        "[10:01:00] Moi : Deux",
        "lignes",
    ]
    # A journal that disappears comes back with a new header.
    d.journal.unlink()
    d.noter("[10:02:00] Client : Encore là ?")
    assert lignes(d)[0].startswith("=== Appel commercial · ") and len(lignes(d)) == 2


@pytest.mark.parametrize(
    "mode, nom, simulation, libelle",
    [
        ("commercial", "Mme Durand", None, "Mme Durand"),
        ("commercial", "Mme Durand", {"etat": "en_cours"}, "Simulation · Appel commercial"),
        ("recrutement", "", None, "Entretien de recrutement"),
    ],
)
def test_libelle_de_l_entete(orchestre, mode, nom, simulation, libelle):
    d = orchestre(mode=mode, reglages={"interlocuteur_nom": nom})
    d.simulation = simulation
    d.noter("[10:00:00] Moi : Oui.")
    assert lignes(d)[0].startswith(f"=== {libelle} · ")
    assert lignes(d)[0].endswith(f" · usage={mode} ===")


def test_ecritures_simultanees_entieres(orchestre):
    d = orchestre(mode="reunion")
    depart = threading.Barrier(8)

    def ecrire(fil):
        depart.wait()
        for n in range(50):
            d.noter(f"[10:00:00] Interlocuteur : fil {fil} ligne {n} " + "x" * 200)

    fils = [threading.Thread(target=ecrire, args=(f,)) for f in range(8)]
    for fil in fils:
        fil.start()
    for fil in fils:
        fil.join()
    entete, *suite = lignes(d)
    assert entete.startswith("=== Réunion · ")
    assert sorted(suite) == sorted(
        f"[10:00:00] Interlocuteur : fil {f} ligne {n} " + "x" * 200
        for f in range(8)
        for n in range(50)
    )
