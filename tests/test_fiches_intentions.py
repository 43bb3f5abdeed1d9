"""The intents of a question: a few job-interview questions that come in many wordings."""

import re

import pytest

import copilote

PLAINES = {"forces", "faiblesses", "salaire", "depart"}


@pytest.mark.parametrize(
    ("texte", "attendu"),
    [
        ("Quelles sont vos qualités ?", {"forces"}),
        ("Quels sont tes points forts et tes défauts ?", {"forces", "faiblesses"}),
        ("VOS FORCES", {"forces"}),
        ("Vous avez des axes d’amélioration ?", {"faiblesses"}),
        ("un axe d'amelioration", {"faiblesses"}),
        ("Quelles sont vos prétentions salariales ?", {"salaire"}),
        ("Parlons rémunération", {"salaire"}),
        ("Parlons REMUNERATION", {"salaire"}),
        ("Pourquoi voulez-vous quitter votre poste ?", {"depart"}),
        ("Pourquoi tu pars ?", {"depart"}),
        ("Je vais partir", {"depart"}),
        ("Vous voulez changer de boîte ?", {"depart"}),
        ("Pourquoi changer d'entreprise maintenant ?", {"depart"}),
        ("à partir de lundi", set()),
        ("partir de zéro", set()),
        ("il faut répartir le budget", set()),
        ("à partir", set()),
        ("Pourquoi vous partez si vite ?", {"depart"}),
        ("Pourquoi vous parsemez", set()),
        ("", set()),
    ],
)
def test_intentions_simples(texte, attendu):
    assert copilote.intentions(texte) & PLAINES == attendu


@pytest.mark.parametrize(
    "texte",
    [
        "Présentez-vous en quelques mots.",
        "Pouvez-vous vous présenter ?",
        "Vous pouvez vous présenter rapidement ?",
        "Tu peux te présenter ?",
        "PARLEZ-MOI DE VOUS",
        "Parle-moi un peu de toi.",
        "Qui êtes-vous ?",
        "Racontez-moi votre parcours.",
        "Décrivez-vous en trois mots.",
        "Commencez par vous présenter.",
    ],
)
def test_presentation(texte):
    assert "presentation" in copilote.intentions(texte)


@pytest.mark.parametrize(
    "texte",
    [
        "Je vais vous présenter le poste.",
        "Je vais te présenter l'équipe.",
        "Présentez l'offre en quelques mots.",
        "Parlez-moi de votre dernier projet.",
        "Représentez-vous la scène.",
        "Envoyez-moi votre CV.",
    ],
)
def test_pas_de_presentation(texte):
    assert "presentation" not in copilote.intentions(texte)


def test_table_des_intentions():
    assert list(copilote.INTENTIONS) == [
        "presentation",
        "forces",
        "faiblesses",
        "salaire",
        "depart",
    ]
    assert all(motif.flags & re.IGNORECASE for motif in copilote.INTENTIONS.values())
    # The interpreter's own patterns give the same intents.
    for texte in ["Quels sont vos défauts, et votre salaire ?", "Présentez-vous", "à partir de"]:
        attendu = {cle for cle, motif in copilote.INTENTIONS.items() if motif.search(texte)}
        assert copilote.intentions(texte) == attendu
