"""The live road through the event loop: a partial snapshot, then its final sentence, with a
loopback AI service whose answer is held halfway."""

import pathlib
import re
import time

from doubles.direct import attendre, direct, messages, orchestre, plongeur  # noqa: F401
from doubles.pair_ia import RETENUE, chat_sse
from doubles.plongeur import axe, melange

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
