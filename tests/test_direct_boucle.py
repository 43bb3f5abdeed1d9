"""The live road through the event loop: a partial snapshot, then its final sentence, with a
loopback AI service whose answer is held halfway."""

import pathlib
import re
import time

import pytest
from doubles.direct import attendre, direct, messages, orchestre, plongeur  # noqa: F401
from doubles.pair_ia import RETENUE, chat_sse
from doubles.plongeur import axe, melange

import copilote

PACK = "Qu'est-ce que vous proposez exactement ?"  # a pack answer of the sales mode
QUESTION = "Vous proposez quoi exactement ?"


def test_partiel_puis_phrase_finale(direct, plongeur):  # noqa: F811
    plongeur.vecteurs |= {PACK: axe(0), QUESTION: melange(0, 0.875)}
    d = direct("commercial", ia=True)
    page = d.fenetre
    d._distribuer()
    direct.pair.attendre(1)  # the warm-up took the default answer
    direct.pair.repondre(
        chat_sse("Une solution clé en main.\n", RETENUE, "Installée en une semaine.")
    )

    d.evenements.put(("partiel", f"Bonjour. {QUESTION} Et"))
    page.attendre(lambda evenements: ("texte", "Une solution clé en main.\n") in evenements)
    d.evenements.put(("client", f"Bonjour. {QUESTION}"))
    page.attendre(lambda evenements: evenements[-1][0] == "client")
    assert "fin" not in page.genres()
    direct.pair.liberer()
    page.attendre(lambda evenements: ("fin", None) in evenements)

    vus = [
        (g, v) for g, v in page.evenements if g in ("direct", "question", "texte", "fin", "client")
    ]
    partiel, question, debut, final, client, reste, fin = vus
    assert partiel[0] == final[0] == "direct"
    assert (partiel[1]["id"], partiel[1]["final"], final[1]["id"], final[1]["final"]) == (
        0,
        False,
        0,
        True,
    )
    assert (
        [c["titre"] for c in final[1]["cartes"]]
        == [PACK]
        == [c["titre"] for c in partiel[1]["cartes"]]
    )
    assert (question, debut, reste, fin) == (
        ("question", QUESTION),
        ("texte", "Une solution clé en main.\n"),
        ("texte", "Installée en une semaine."),
        ("fin", None),
    )
    assert client == ("client", {"heure": client[1]["heure"], "texte": f"Bonjour. {QUESTION}"})

    # the final sentence holds nothing beyond the live question already answered
    time.sleep(0.3)
    assert len(messages(direct.pair)) == 1
    journal = pathlib.Path(d.journal).read_text(encoding="utf-8")
    premiere, *suite = journal.splitlines()
    assert premiere.startswith("=== ") and not any(ligne.startswith("===") for ligne in suite)
    entrees = [
        ligne[11:].split(" : ")[0] for ligne in suite if re.match(r"\[\d\d:\d\d:\d\d\] ", ligne)
    ]
    assert entrees == ["Client", f"Fiche préparée « {PACK} » (ressemblance 0.88)", "Suggestion"]
    assert (
        "] Suggestion : Une solution clé en main.\nInstallée en une semaine.   [premiers" in journal
    )


@pytest.mark.parametrize("montree_avant_sa_phrase", [True, False])
def test_la_reponse_a_une_question_en_cours_porte_l_heure_de_sa_phrase(
    direct,  # noqa: F811
    plongeur,  # noqa: F811
    montree_avant_sa_phrase,
):
    # Asked from a partial snapshot, the question goes to the AI before its own sentence is
    # journaled; its answer is read as the answer to that sentence, not to the one before,
    # whether its first words come before that sentence's line or after it.
    d = direct("commercial", ia=True)
    page = d.fenetre
    debut = "Une solution clé en main.\n" if montree_avant_sa_phrase else ""
    copilote._horloge_simulee()
    try:
        d._distribuer()
        direct.pair.attendre(1)  # the warm-up took the default answer
        direct.pair.repondre(chat_sse(debut, RETENUE, "Installée en une semaine."))
        d.evenements.put(("client", "Bonjour, merci de me recevoir."))
        page.attendre(
            lambda evenements: ("client", "Bonjour, merci de me recevoir.")
            in [(g, v["texte"]) for g, v in evenements if g == "client"]
        )
        copilote._avancer(10)
        d.evenements.put(("partiel", f"Alors. {QUESTION} Et"))
        direct.pair.attendre(2)
        if montree_avant_sa_phrase:
            page.attendre(lambda evenements: ("texte", debut) in evenements)
        copilote._avancer(2)
        d.evenements.put(("client", f"Alors. {QUESTION}"))
        page.attendre(lambda evenements: evenements[-1][0] == "client")
        copilote._avancer(3)
        d.evenements.put(("client", "D'accord, je vois."))
        page.attendre(lambda evenements: evenements[-1][0] == "client")
        direct.pair.liberer()
        page.attendre(lambda evenements: ("fin", None) in evenements)
    finally:
        copilote._horloge_reelle()

    heures = {v["texte"]: v["heure"] for g, v in page.evenements if g == "client"}
    suggestion = next(
        ligne
        for ligne in pathlib.Path(d.journal).read_text(encoding="utf-8").splitlines()
        if "] Suggestion : " in ligne
    )
    assert suggestion.startswith(f"[{heures[f'Alors. {QUESTION}']}] Suggestion : ")
    record = copilote.debrief_local(d.journal)
    assert [(q["question"], q["verdict"]) for q in record["questions"]] == [(QUESTION, "ia")]
    assert len(messages(direct.pair)) == 1  # the live question, asked once
