"""The typed line of the page: notes, questions with or without the AI, the answer asked for
now, and the brief on the contact."""

import pathlib
import re

import pytest

import copilote
from doubles.attente import attendre
from doubles.direct import direct, file, lignes, messages, orchestre, plongeur  # noqa: F401
from doubles.pair_ia import chat_sse
from doubles.plongeur import axe
from doubles.pont import echange_debriefe

QUESTION = "Et la livraison, comment ça marche ?"
PASSAGE = "Nous livrons partout en France sous quarante-huit heures, samedi compris."
CARTE = "### La livraison ?\nSous 48 heures.\n"


@pytest.mark.parametrize(
    "ligne, note",
    [("  +  Rappeler lundi ", "Rappeler lundi"), ("+", None), ("+   ", None)],
)
def test_notes(direct, ligne, note):  # noqa: F811
    a = copilote.Api(direct(ecoute=False))
    file(a._c)
    assert a.demander(ligne) == "note"
    journal = pathlib.Path(a._c.journal)
    if note is None:
        assert file(a._c) == [] and not journal.exists()
        return
    (entree,) = journal.read_text(encoding="utf-8").splitlines()[1:]
    heure = re.fullmatch(r"\[(\d\d:\d\d:\d\d)\] Note : Rappeler lundi", entree).group(1)
    assert file(a._c) == [("note", {"heure": heure, "texte": note})]


@pytest.mark.parametrize("ia", [False, True])
@pytest.mark.parametrize("ligne", ["", "   \t "])
def test_ligne_vide(direct, ligne, ia):  # noqa: F811
    a = copilote.Api(direct(ia=ia, ecoute=False))
    file(a._c)
    assert a.demander(ligne) is None
    assert file(a._c) == [] and not pathlib.Path(a._c.journal).exists()


@pytest.mark.parametrize(
    "fichiers, rapprocheur, resultat, evenement, ligne",
    [
        ({"cartes.md": CARTE}, True, "fiche", "fiche",
         "Fiche préparée « La livraison ? » (ressemblance 1.0) : Sous 48 heures."),
        ({"notes.txt": PASSAGE}, True, "document", "passage",
         f"Dans tes documents « Notes » : {PASSAGE}"),
        ({"cartes.md": CARTE, "notes.txt": PASSAGE}, False, "rien", None, None),
        ({}, True, "rien", None, None),
    ],
    ids=["fiche", "passage", "avant le rapprocheur", "rien de proche"],
)  # fmt: skip
def test_question_sans_ia(direct, plongeur, fichiers, rapprocheur, resultat, evenement, ligne):  # noqa: F811
    plongeur.vecteurs |= {"La livraison ?": axe(0), QUESTION: axe(0), PASSAGE: axe(0)}
    d = direct(fichiers=fichiers, ecoute=False)
    if not rapprocheur:
        d.rapprocheur = None
    file(d)
    assert copilote.Api(d).demander(QUESTION) == resultat
    genres = [genre for genre, _ in file(d)]
    if ligne is None:
        assert genres == [] and not pathlib.Path(d.journal).exists()
    else:
        assert lignes(d) == [ligne] and genres == [evenement]


@pytest.mark.parametrize("format", ["phrases", "mots_cles"])
def test_question_pour_l_ia(direct, format):  # noqa: F811
    d = direct(reglages={"format": format}, ia=True)
    direct.pair.attendre(1)  # the prompter's warm-up
    direct.pair.repondre(chat_sse("Sous 48 heures."))
    assert copilote.Api(d).demander(f" {QUESTION} ") is None
    assert lignes(d) == [f"Ma question : {QUESTION}"]
    fin = copilote.FORMAT_MOTS_CLES if format == "mots_cles" else ""
    assert messages(direct.pair, 1) == [f"L'utilisateur te demande : « {QUESTION} »{fin}"]
    vues = []
    attendre(lambda: vues.extend(file(d)) or ("texte", "Sous 48 heures.") in vues)
    assert ("question", f"Ma question · {QUESTION}") in vues


def test_repondre_aux_trois_dernieres_phrases(direct):  # noqa: F811
    d = direct(reglages={"auto": False}, ia=True)
    a = copilote.Api(d)
    assert a.repondre() is False
    phrases = ["Bonjour.", "Je suis Paul.", "On a vu votre offre.", "Elle est chère.", "Et alors."]
    for phrase in phrases:
        d.phrase_client(phrase)
    assert a.repondre() is True
    (message,) = messages(direct.pair, 1)
    assert "Question du client : « On a vu votre offre. Elle est chère. Et alors. »" in message
    assert d.non_traites == [] and a.repondre() is False
    assert messages(direct.pair) == [message]


@pytest.mark.parametrize("nom", [None, "  Durand  "])
def test_brief(direct, nom):  # noqa: F811
    d = direct(reglages={} if nom is None else {"interlocuteur_nom": nom}, ecoute=False)
    echange_debriefe(
        "2023-01-02_100000",
        "Société Durand",
        {"titre": "Point annuel", "resume": "Budget validé.", "a_faire": []},
    )
    brief = copilote.Api(d).brief()
    if nom is None:
        assert brief == {"nom": "", "echanges": []}
    else:
        assert brief["nom"] == "Durand"
        assert [e["id"] for e in brief["echanges"]] == ["2023-01-02_100000"]


@pytest.mark.parametrize(
    "methode, arguments",
    [("demander", [["+ note"]]), ("demander", [None]), ("recette", [42])],
)
def test_arguments_inutilisables(direct, methode, arguments):  # noqa: F811
    a = copilote.Api(direct(ia=True, ecoute=False))
    file(a._c)
    with pytest.raises(TypeError):
        getattr(a, methode)(*arguments)
    assert file(a._c) == [] and not pathlib.Path(a._c.journal).exists()
