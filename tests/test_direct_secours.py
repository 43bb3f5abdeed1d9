"""Answers without the AI: a prepared answer shown and journaled, and the document passage that
stands in for an AI answer."""

import pathlib

import pytest

import copilote
from doubles.direct import direct, file, lignes, orchestre, plongeur  # noqa: F401
from doubles.plongeur import axe

QUESTION = "Et la livraison, comment ça marche ?"
PASSAGE = (
    "Nous livrons partout en France sous quarante-huit heures, samedi compris.\n"
    "Les retours sont gratuits pendant trente jours, sans justificatif, et remboursés sous une"
    " semaine par virement."
)


def test_passage_sur_une_ligne_au_journal(direct, plongeur):  # noqa: F811
    plongeur.vecteurs |= {QUESTION: axe(0), PASSAGE: axe(0)}
    d = direct("commercial", {"notes.txt": PASSAGE})
    file(d)
    assert d.secours(QUESTION) is True
    assert lignes(d) == ["Dans tes documents « Notes » : " + PASSAGE.replace("\n", " ")]
    ((genre, valeur),) = file(d)
    assert genre == "passage"
    assert list(valeur.items()) == [
        ("question", QUESTION),
        ("document", "Notes"),
        ("titre", ""),
        ("texte", PASSAGE),
        ("score", 1.0),
    ]


@pytest.mark.parametrize("rapprocheur", ["aucun", "en indexation"])
def test_secours_sans_rapprocheur_pret(direct, plongeur, tmp_path, rapprocheur):  # noqa: F811
    plongeur.vecteurs |= {QUESTION: axe(0), PASSAGE: axe(0)}
    d = direct("commercial")
    d.rapprocheur = None
    if rapprocheur == "en indexation":
        (tmp_path / "k").mkdir()
        (tmp_path / "k" / "notes.txt").write_text(PASSAGE, encoding="utf-8")
        plongeur.retenir = {PASSAGE}
        d.rapprocheur = copilote.Rapprocheur(tmp_path / "k", lambda _: None, "commercial")
        assert plongeur.retenue.wait(10)
    file(d)
    try:
        assert d.secours(QUESTION) is False
        assert file(d) == [] and not pathlib.Path(d.journal).exists()
    finally:
        plongeur.liberer()


@pytest.mark.parametrize(
    "fiche, ligne",
    [
        ({"question": "Votre budget ?", "reponse": "Dix mille.\nPas plus.", "score": 0.80},
         "Fiche préparée « Votre budget ? » (ressemblance 0.8) : Dix mille. Pas plus."),
        ({"question": "Vos délais ?", "reponse": "Une semaine.", "mots_cles": ["semaine"], "score": 1},
         "Fiche préparée « Vos délais ? » (ressemblance 1.0) : Une semaine."),
    ],
)  # fmt: skip
def test_montrer_une_fiche(direct, fiche, ligne):  # noqa: F811
    d = direct("commercial")
    file(d)
    d._montrer_fiche(fiche)
    assert lignes(d) == [ligne]
    assert file(d) == [
        (
            "fiche",
            {
                "titre": fiche["question"],
                "reponse": fiche["reponse"],
                "mots_cles": fiche.get("mots_cles", []),
            },
        )
    ]


def test_fiche_d_un_texte_de_deux_mots(direct, plongeur):  # noqa: F811
    plongeur.vecteurs |= {"Votre budget ?": axe(0), "Votre gros budget ?": axe(0)}
    d = direct("commercial", {"cartes.md": "### Votre budget ?\nDix mille.\n"})
    appels = len(plongeur.appels)
    assert d._fiche("Budget ?") is None and len(plongeur.appels) == appels
    assert d._fiche("Votre gros budget ?")["question"] == "Votre budget ?"
