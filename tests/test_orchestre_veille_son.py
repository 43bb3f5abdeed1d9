"""The sound watcher: the level meter, the automatic standby and the silence warning, one round
at a time on the simulated clock."""

import pytest

import copilote
from doubles.attente import attendre
from doubles.orchestre import orchestre  # noqa: F401
from doubles.orchestre import vider_la_file


@pytest.fixture
def horloge():
    copilote._horloge_simulee()
    yield copilote._avancer
    copilote._horloge_reelle()


def valeurs(paires, genre):
    return [v for g, v in paires if g == genre]


@pytest.mark.parametrize(
    "niveau, en_voix, age, etat, mesure",
    [
        (0.01, False, 0.1, "son", 0.44),  # -40 dB
        (0.1, False, 0.1, "son", 0.89),
        (0.5, True, 0.1, "voix", 1.0),  # limited
        (0.0, False, 0.1, "silence", 0.0),  # the floor gives -120 dB
        (0.002, False, 0.1, "silence", 0.13),  # the threshold is strict
        (0.5, True, 0.5, "silence", 0),  # no block for half a second
    ],
)
def test_niveau_du_son(orchestre, horloge, niveau, en_voix, age, etat, mesure):
    d = orchestre()
    d.ecoute.niveau, d.ecoute.en_voix = niveau, en_voix
    d.ecoute.dernier_son = copilote._maintenant() - age
    vider_la_file(d)
    d._surveiller_son_une_fois()
    (son,) = valeurs(vider_la_file(d), "son")
    assert list(son) == ["etat", "niveau"]
    assert son == {"etat": etat, "niveau": mesure}
    assert type(son["niveau"]) is type(mesure)


def test_veille_automatique(orchestre, horloge):
    d = orchestre()
    d.activer_ecoute(True)
    d.derniere_parole = copilote._maintenant() - 899.9
    vider_la_file(d)
    d._surveiller_son_une_fois()
    assert d.ecoute_active and valeurs(vider_la_file(d), "veille_auto") == []
    horloge(0.2)
    d._surveiller_son_une_fois()
    paires = vider_la_file(d)
    assert not d.ecoute_active and not d.ecoute.actif
    assert valeurs(paires, "veille_auto") == [15]
    assert valeurs(paires, "ecoute") == ["veille"]
    # Off stays off: nothing more than the meter and the captures' state.
    horloge(1000)
    d._surveiller_son_une_fois()
    assert {g for g, _ in vider_la_file(d)} == {"son", "capture_perdue"}


@pytest.mark.parametrize(
    "mots, simulation, phrase_lui, alertes, ensuite",
    [
        (15, None, False, 1, 1),
        (14, None, False, 0, 0),
        (15, {"question": 1}, False, 0, 0),  # a training call
        (15, {}, False, 1, 1),  # an empty record is no training call
        (15, None, True, 0, 1),  # the other party spoke in the first period only
    ],
)
def test_alerte_silence(orchestre, horloge, mots, simulation, phrase_lui, alertes, ensuite):
    d = orchestre(mode="recrutement")
    d.mots_dits = 100
    d.activer_ecoute(True)
    d.mots_dits = 100 + mots
    d.simulation = simulation
    if phrase_lui:
        horloge(5)
        d.derniere_phrase_lui = copilote._maintenant()
    vider_la_file(d)
    horloge(40)
    d._surveiller_son_une_fois()
    assert valeurs(vider_la_file(d), "silence_lui") == []  # 40 s is not more than 40 s
    horloge(1)
    for _ in range(3):
        d._surveiller_son_une_fois()
    assert valeurs(vider_la_file(d), "silence_lui") == ["le candidat"] * alertes
    # Switching on again while on keeps the period; a new period may warn again.
    d.activer_ecoute(True)
    d._surveiller_son_une_fois()
    assert valeurs(vider_la_file(d), "silence_lui") == []
    d.activer_ecoute(False)
    d.activer_ecoute(True)
    d.mots_dits += mots
    horloge(41)
    d._surveiller_son_une_fois()
    assert valeurs(vider_la_file(d), "silence_lui") == ["le candidat"] * ensuite


def mettre_en_route(capture, depuis, dernier_bloc):
    maintenant = copilote._maintenant()
    capture.mise_en_route = 0.0 if depuis is None else maintenant - depuis
    capture.dernier_son = 0.0 if dernier_bloc is None else maintenant - dernier_bloc


@pytest.mark.parametrize("cote", ["lui", "moi"])
@pytest.mark.parametrize(
    "depuis, dernier_bloc, perdue",
    [
        (10, 0.1, False),
        (10, 1.9, False),
        (10, 2.1, True),
        (10, None, True),  # started, and never a block
        (1.5, None, False),  # its first block may still come
        (None, None, False),  # not started
    ],
)
def test_capture_perdue(orchestre, horloge, cote, depuis, dernier_bloc, perdue):
    d = orchestre()
    d.activer_ecoute(True)  # the microphone is closed, and so never lost, in standby
    attendre(lambda: not d.micro.suspendue)  # opened on its own thread
    captures = {"lui": d.ecoute, "moi": d.micro}
    for nom, capture in captures.items():
        mettre_en_route(capture, *((depuis, dernier_bloc) if nom == cote else (10, 0.1)))
    vider_la_file(d)
    d._surveiller_son_une_fois()
    attendu = {"lui": False, "moi": False, cote: perdue}
    assert valeurs(vider_la_file(d), "capture_perdue") == [attendu]


def test_capture_perdue_dite_jusqu_a_son_retour(orchestre, horloge):
    d = orchestre()
    d.activer_ecoute(True)
    attendre(lambda: not d.micro.suspendue)
    for capture in (d.ecoute, d.micro):
        mettre_en_route(capture, 10, 0.1)
    d.micro.dernier_son = copilote._maintenant() - 5  # the microphone's server went away
    vider_la_file(d)
    dits = []
    for _ in range(15):  # 2.1 s of passes: once, then again each second
        d.ecoute.dernier_son = copilote._maintenant()
        d._surveiller_son_une_fois()
        dits += valeurs(vider_la_file(d), "capture_perdue")
        horloge(0.15)
    assert dits == [{"lui": False, "moi": True}] * 3
    d.micro.dernier_son = copilote._maintenant()
    d._surveiller_son_une_fois()
    d._surveiller_son_une_fois()
    assert valeurs(vider_la_file(d), "capture_perdue") == [{"lui": False, "moi": False}]


def test_niveau_dit_quand_il_change_et_chaque_seconde(orchestre, horloge):
    # Seven passes a second: an unchanged level sent on each one kept the page and the event
    # loop busy in standby, when nothing is heard at all.
    d = orchestre()
    d.ecoute.niveau, d.ecoute.en_voix = 0.0, False
    vider_la_file(d)
    dits = []
    for passe in range(15):  # 2.1 s of passes
        d.ecoute.dernier_son = copilote._maintenant()
        if passe == 9:
            d.ecoute.niveau = 0.01
        d._surveiller_son_une_fois()
        dits += valeurs(vider_la_file(d), "son")
        horloge(0.15)
    silence, son = {"etat": "silence", "niveau": 0.0}, {"etat": "son", "niveau": 0.44}
    assert dits == [silence, silence, son]  # at 0 and 1.05 s, then the change at 1.35 s
