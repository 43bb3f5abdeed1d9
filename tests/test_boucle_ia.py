"""An AI answer from the scripted `claude` through the prompter and the loop to the page, the
journal and the usage ledger, and the exchange it belongs to."""

import json
import re
import time

import pytest
from doubles.attente import attendre
from doubles.orchestre import orchestre  # noqa: F401
from doubles.scenario_claude import OutilClaude, reponse

import copilote

QUESTION = "Quel est votre délai de livraison ?"
DEBUT = "Nous livrons sous deux jours ouvrés partout en France"


def releves():
    if not copilote.CONSOMMATION.exists():
        return []
    # A line being written is not read yet.
    return [json.loads(ligne) for ligne in copilote.CONSOMMATION.read_bytes().split(b"\n")[:-1]]


@pytest.fixture
def outil(tmp_path):
    outil = OutilClaude(tmp_path / "outil")
    # A request made in standby goes first: no warm-up before it.
    outil.scenario(tours=[reponse(DEBUT, ", sauf en Corse.", attente="suite")])
    yield outil
    outil.liberer("suite")


@pytest.fixture
def d(orchestre, outil):  # noqa: F811
    objet = orchestre(mode="commercial", outil=outil)
    objet._distribuer()
    yield objet
    (objet._dossier_documents() / "a-valider.json").unlink(missing_ok=True)


def genres_de_la_reponse(d):
    return [g for g in d.fenetre.genres() if g in ("question", "latence", "texte", "fin")]


def test_la_page_suit_le_flux(d, outil):
    d.envoyer(QUESTION)
    outil.attendre("bloque")
    # The engine still holds the rest of its answer back, and the page already shows its start.
    d.fenetre.attendre(lambda recus: ("texte", DEBUT) in recus)
    assert genres_de_la_reponse(d) == ["question", "latence", "texte"]
    outil.liberer("suite")
    d.fenetre.attendre(lambda recus: ("fin", None) in recus)

    entete, ligne = d.journal.read_text(encoding="utf-8").splitlines()
    assert entete.startswith("=== Appel commercial · ")
    assert re.fullmatch(
        r"\[\d\d:\d\d:\d\d\] Suggestion : " + DEBUT + r", sauf en Corse\.(   \[.*\])?", ligne
    )
    # The answer, of the live session.
    attendre(lambda: len(releves()) == 1)
    assert [r["fonction"] for r in releves()] == ["direct"]
    assert d.conso["direct"]["demandes"] == 1


def test_la_reponse_reste_a_l_echange_qui_l_a_demandee(d, outil):
    copilote._horloge_simulee()
    try:
        d.noter("[10:00:00] Client : " + QUESTION)
        ancien = d.journal
        d.envoyer(QUESTION)
        outil.attendre("bloque")
        copilote._avancer(1)
        d.nouvel_echange()
        outil.liberer("suite")
        d.fenetre.attendre(lambda recus: ("fin", None) in recus)
        attendre(lambda: len(releves()) == 1)
    finally:
        copilote._horloge_reelle()

    assert genres_de_la_reponse(d)[-1] == "fin"  # still shown
    assert ancien.read_text(encoding="utf-8").splitlines()[-1].startswith("[")
    assert "Suggestion : " + DEBUT in ancien.read_text(encoding="utf-8")
    assert not d.journal.exists()
    # Its usage was the closed exchange's: the new one has no live total.
    assert d.conso == {} and d.compteurs["ia"] == 0


def test_une_reponse_retenue_porte_l_heure_de_sa_demande(d, outil):
    # Too short to show before its end, the answer is released after the next question.
    outil.scenario(tours=[reponse("Deux", " jours.", attente="suite")])
    suivante = "Vous livrez aussi en Corse ?"

    def heure():
        return time.strftime("%H:%M:%S", time.localtime(copilote._maintenant()))

    copilote._horloge_simulee()
    try:
        d.noter(f"[{heure()}] Client : {QUESTION}")
        demande = heure()
        d.envoyer(QUESTION)
        outil.attendre("bloque")
        copilote._avancer(5)
        d.noter(f"[{heure()}] Client : {suivante}")
        outil.liberer("suite")
        d.fenetre.attendre(lambda recus: ("fin", None) in recus)
    finally:
        copilote._horloge_reelle()

    derniere = d.journal.read_text(encoding="utf-8").splitlines()[-1]
    assert derniere == f"[{demande}] Suggestion : Deux jours.   [premiers mots en 5.0 s]"
    record = copilote.debrief_local(d.journal)
    assert [(q["question"], q["verdict"]) for q in record["questions"]] == [
        (QUESTION, "ia"),
        (suivante, "sans_fiche"),
    ]
