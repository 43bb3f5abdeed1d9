"""Live questions: the finished questions of what the other party is still saying go to the AI
(a loopback service) at once, and nothing close to what was asked goes again within 180 s."""

import difflib

import pytest

import copilote
from doubles.direct import direct, messages, orchestre, plongeur  # noqa: F401
from doubles.plongeur import axe, melange


def posees(d):
    return [q for _, q in d.posees]


@pytest.mark.parametrize(
    "texte, pause_apres, envoyees",
    [
        # a partial snapshot's last sentence may be unfinished; an anticipated one is whole
        ("Bonjour. Quel est votre budget ? Et pour", False, ["Quel est votre budget ?"]),
        ("Bonjour. Quel est votre budget ? Et pour", True, ["Quel est votre budget ?"]),
        ("Vous avez combien d'années d'expérience ?", True, ["Vous avez combien d'années d'expérience ?"]),
        ("Vous avez combien d'années d'expérience ?", False, []),
        # three pieces at least, and the very last character a question mark
        ("Vous venez ? Bon.", False, ["Vous venez ?"]),
        ("Pourquoi ? Bon.", False, []),
        ("Vous venez ?» Bon.", False, []),
        ("Vous venez ?… Bon.", False, []),
        # the second is close to the first, which is already recorded
        ("Quel est votre budget ? Quel est votre budget exact ?", True, ["Quel est votre budget ?"]),
    ],
)  # fmt: skip
def test_questions_d_un_instantane(direct, texte, pause_apres, envoyees):  # noqa: F811
    d = direct("commercial", ia=True)
    d.questions_en_direct(texte, pause_apres)
    assert posees(d) == [copilote.normaliser(q) for q in envoyees]
    assert d.envoi_en_direct == ((0, envoyees[-1]) if envoyees else None)
    if envoyees:
        (message,) = messages(direct.pair, 1)
        assert message.startswith(f"Ce que le client est en train de dire : « {texte} »\n\n")
        assert f"Question du client : « {envoyees[0]} »" in message


def test_fenetre_de_180_secondes(direct):  # noqa: F811
    copilote._horloge_simulee()
    try:
        d = direct("commercial", ia=True)
        d.questions_en_direct("Quel est votre budget ?", True)
        copilote._avancer(179.0)
        # one normal form holds the other
        d.questions_en_direct("Et quel est votre budget exactement ?", True)
        assert posees(d) == ["quel est votre budget"]
        copilote._avancer(1.0)
        d.questions_en_direct("Et quel est votre budget exactement ?", True)
        assert d.posees == [(copilote._maintenant(), "et quel est votre budget exactement")]
    finally:
        copilote._horloge_reelle()


@pytest.mark.parametrize(
    "seconde, envoyee", [("Vous allez demain ?", True), ("Vous allez demain matin ?", False)]
)
def test_ressemblance_strictement_au_dessus_de_0_7(direct, seconde, envoyee):  # noqa: F811
    n, q = copilote.normaliser(seconde), "vous venez demain matin"
    ratio = difflib.SequenceMatcher(None, n, q).ratio()
    assert (ratio == 0.7) if envoyee else (ratio > 0.7)
    d = direct("commercial", ia=True)
    d.questions_en_direct("Vous venez demain matin ?", True)
    d.questions_en_direct(seconde, True)
    assert posees(d) == ([q, n] if envoyee else [q])


@pytest.mark.parametrize(
    "reglages, ia, ecoute",
    [(None, False, True), ({"auto": False}, True, True), (None, True, False)],
    ids=["sans IA", "sans réponses auto", "en veille"],
)
def test_rien_ne_part(direct, reglages, ia, ecoute):  # noqa: F811
    d = direct("commercial", reglages=reglages, ia=ia, ecoute=ecoute)
    d.questions_en_direct("Quel est votre budget ?", True)
    assert (d.posees, d.envoi_en_direct) == ([], None)


def test_question_dont_la_fiche_est_deja_affichee(direct, plongeur):  # noqa: F811
    plongeur.vecteurs |= {
        "Votre budget ?": axe(0),
        "Quel est votre budget ?": melange(0, 0.875),
        "Combien pour ce budget ?": melange(0, 0.875),
    }
    d = direct("commercial", {"cartes.md": "### Votre budget ?\nDix mille euros.\n"}, ia=True)
    # seen in a partial block only: the live question still goes
    d.montrer_direct("Quel est votre budget ?", False)
    d.questions_en_direct("Quel est votre budget ?", True)
    assert posees(d) == ["quel est votre budget"]
    assert "sa réponse préparée à « Votre budget ? »" in messages(direct.pair, 1)[0]
    # seen in a final block: neither sent nor recorded
    d.montrer_direct("Quel est votre budget ?", True)
    d.questions_en_direct("Combien pour ce budget ?", True)
    assert posees(d) == ["quel est votre budget"]
