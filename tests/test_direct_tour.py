"""The end-of-turn wait on the simulated clock: a sentence without a recognised request goes to
the AI as an uncertain request once the other party has been silent for a second, at most one
every 30 seconds."""

import time

import pytest

import copilote
from doubles.direct import direct, file, messages, orchestre, plongeur  # noqa: F401

PREMIERE = "Envoyez-moi votre dossier complet demain matin."
SECONDE = "Envoyez-moi aussi vos deux dernières fiches de paie."


@pytest.fixture
def avancer():
    copilote._horloge_simulee()
    yield copilote._avancer
    copilote._horloge_reelle()


def fin_tour(d, delai=5.0):
    """The next end-of-turn pair that the timer puts on the queue."""
    fin = time.monotonic() + delai
    while time.monotonic() < fin:
        paires = [v for g, v in file(d) if g == "fin_tour"]
        if paires:
            assert len(paires) == 1, paires
            return paires[0]
        time.sleep(0.002)
    raise AssertionError("aucune fin de tour")


def aucune_fin_tour(d):
    time.sleep(0.05)
    assert [v for g, v in file(d) if g == "fin_tour"] == []


def attendre_la_fin(d, avancer, texte):
    """A wait started by `texte`, run through its first check; the pair of that check."""
    d.phrase_client(texte)
    jeton = d.tour
    avancer(0.9)
    aucune_fin_tour(d)
    avancer(0.1)
    paire = fin_tour(d)
    assert paire == [jeton, texte]
    d._fin_du_tour(*paire)
    return paire


def test_premiere_incertaine_a_la_fin_du_tour(direct, avancer):  # noqa: F811
    d = direct("entretien", ia=True)
    attendre_la_fin(d, avancer, PREMIERE)
    assert (d.tour, d.non_traites, d.derniere_incertaine) == (None, [], copilote._maintenant())
    assert f"Dernière phrase du recruteur : « {PREMIERE} »" in messages(direct.pair, 1)[0]


def test_le_tour_dure_tant_que_la_voix_dure(direct, avancer):  # noqa: F811
    d = direct("entretien", ia=True)
    d.phrase_client(PREMIERE)
    jeton = d.tour
    avancer(1.0)
    d._voix(True, copilote._maintenant())
    verifications = 0
    while d.derniere_incertaine == 0.0:
        d._fin_du_tour(*fin_tour(d))
        verifications += 1
        if verifications == 1:
            # the utterance ends now: one more second of silence is needed
            d._voix(False, copilote._maintenant())
        assert d.tour == (jeton if d.derniere_incertaine == 0.0 else None)
        avancer(0.3)
    # at 0, 0.3 (the end of the voice), 0.6, 0.9, 1.2 s after it: the fifth check sends
    assert verifications == 5


@pytest.mark.parametrize("ecart, envoyee", [(10.0, False), (30.0, True)])
def test_une_incertaine_toutes_les_30_secondes(direct, avancer, ecart, envoyee):  # noqa: F811
    d = direct("entretien", ia=True)
    attendre_la_fin(d, avancer, PREMIERE)
    premiere = d.derniere_incertaine
    avancer(ecart - 1.0)
    attendre_la_fin(d, avancer, SECONDE)
    assert d.tour is None
    assert d.derniere_incertaine == (copilote._maintenant() if envoyee else premiere)
    assert d.non_traites == ([] if envoyee else [SECONDE])


@pytest.mark.parametrize("cause", ["phrase", "ecoute", "question", "echange"])
def test_attente_annulee(direct, avancer, cause):  # noqa: F811
    d = direct("entretien", ia=True)
    d.phrase_client(PREMIERE)
    if cause == "phrase":
        d.phrase_client("D'accord.")
    elif cause == "ecoute":
        d.activer_ecoute(False)
    elif cause == "question":
        d.questions_en_direct("Vous livrez à Lyon demain ? Bon", False)
    else:
        d.nouvel_echange()
    avancer(1.0)
    d._fin_du_tour(*fin_tour(d))
    assert (d.tour, d.derniere_incertaine) == (None, 0.0)


def test_un_nouvel_echange_remet_la_pause_a_zero(direct, avancer):  # noqa: F811
    d = direct("entretien", ia=True)
    attendre_la_fin(d, avancer, PREMIERE)
    d.nouvel_echange()
    avancer(5.0)
    attendre_la_fin(d, avancer, SECONDE)
    assert d.derniere_incertaine == copilote._maintenant()
