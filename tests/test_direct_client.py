"""The other party's final sentence: its journal line, and whether and how it goes to the AI
(a loopback service), with the matcher on a scripted embedder."""

import re

import pytest

from doubles.direct import direct, lignes, messages, orchestre, page, plongeur  # noqa: F401
from doubles.plongeur import axe, melange

FICHIERS = {
    "cartes.md": "### Votre budget ?\nDix mille euros.\n\n### Votre parcours ?\nDix ans de vente.\n"
}
DEJA = "L'utilisateur a déjà sous les yeux sa réponse préparée à « {} »"
SIMPLE = "Donne la réponse à dire."


@pytest.fixture(autouse=True)
def vecteurs(plongeur):  # noqa: F811
    plongeur.vecteurs |= {
        "Votre budget ?": axe(0),
        "Votre parcours ?": axe(1),
        "Quel est votre budget ?": melange(0, 0.875),
        "Ce budget tient toujours ?": melange(0, 0.875),
        "Parlez-moi de votre parcours": melange(1, 0.875),
    }


@pytest.mark.parametrize(
    "mode, texte, indice",
    [
        # two requests, one request
        ("commercial", "Vous livrez à Lyon ? si oui quel délai", None),
        # a demand counts as a request in the sales mode only
        ("commercial", "Envoyez-moi le devis demain matin.", None),
        # one request and the card shown for it: the AI completes the card
        ("commercial", "Quel est votre budget ?", "Votre budget ?"),
        ("commercial", "Quel est votre budget ? Et vous livrez à Lyon ?", None),
        # no request, but a card: still sent, with the card
        ("entretien", "Parlez-moi de votre parcours.", "Votre parcours ?"),
        # questions that only the voice marks, outside the sales mode
        ("entretien", "Vous avez pu lire la fiche de poste.", None),
        ("reunion", "tu peux nous envoyer le compte rendu demain", None),
        ("recrutement", "Vous préférez que je vienne le matin ou l'après-midi.", None),
    ],
)
def test_une_seule_demande_par_phrase(direct, mode, texte, indice):  # noqa: F811
    d = direct(mode, FICHIERS, ia=True)
    d.phrase_client(texte)
    (message,) = messages(direct.pair, 1)
    assert f" : « {texte} »\n" in message
    assert (DEJA.format(indice) in message) if indice else (SIMPLE in message)
    assert d.non_traites == [] and d.tour is None


@pytest.mark.parametrize(
    "mode, texte, attente",
    [
        # outside the sales mode a demand is no request: six words wait for the end of the turn
        ("entretien", "Envoyez-moi votre dossier complet demain matin.", True),
        ("entretien", "Envoyez-moi le dossier demain.", False),
        # a statement shaped as a question
        ("reunion", "Dites-vous bien que le budget est bouclé.", True),
        # a request of two words never counts
        ("commercial", "Prix compris?", False),
    ],
)
def test_sans_demande_ni_carte(direct, mode, texte, attente):  # noqa: F811
    d = direct(mode, FICHIERS, ia=True)
    d.phrase_client(texte)
    assert (d.non_traites, d.posees, d.tour is not None) == ([texte], [], attente)


@pytest.mark.parametrize("reglages, ecoute", [({"auto": False}, True), (None, False)])
def test_sans_reponses_auto_ou_sans_ecoute(direct, reglages, ecoute):  # noqa: F811
    d = direct("recrutement", FICHIERS, reglages, ecoute, ia=True)
    retour = d.phrase_client("Quel est votre budget ?")
    assert list(retour) == ["heure", "texte"] and re.fullmatch(r"\d\d:\d\d:\d\d", retour["heure"])
    assert retour["texte"] == "Quel est votre budget ?" == d.non_traites[0]
    assert lignes(d) == ["Candidat : Quel est votre budget ?"]
    assert page(d, "direct") == [] and d.posees == []


def test_question_deja_posee(direct):  # noqa: F811
    d = direct("commercial", FICHIERS, ia=True)
    d.phrase_client("Quel est le délai de livraison ?")
    assert [q for _, q in d.posees] == ["quel est le délai de livraison"]
    # the same question in other words, even beside a new request: nothing more
    d.phrase_client("Et donc, quel est le délai de livraison ? Et le prix du transport ?")
    assert len(d.non_traites) == 1 and len(d.posees) == 1


def test_cartes_rappelees(direct):  # noqa: F811
    d = direct("commercial", FICHIERS, ia=True)
    d.phrase_client("Quel est votre budget ?")
    assert DEJA.format("Votre budget ?") in messages(direct.pair, 1)[0]
    # its block recalls the card already seen, and it holds one request: nothing is sent
    d.phrase_client("Ce budget tient toujours ?")
    assert page(d)[-1] == ("rappel", ["fiche|Votre budget ?"])
    assert d.non_traites == ["Ce budget tient toujours ?"]


@pytest.mark.parametrize(
    "finale, envoyee",
    [
        ("Quel est le délai de livraison ?", False),
        ("Quel est le délai de livraison ? Et vous livrez à Lyon ?", True),
    ],
)
def test_question_deja_partie_en_direct(direct, finale, envoyee):  # noqa: F811
    d = direct("commercial", FICHIERS, ia=True)
    d.questions_en_direct("Quel est le délai de livraison ? Et", False)
    assert d.envoi_en_direct == (0, "Quel est le délai de livraison ?")
    messages(direct.pair, 1)
    d.phrase_client(finale)
    assert (d.non_traites == []) == envoyee
    if envoyee:
        assert DEJA.format("Quel est le délai de livraison ?") in messages(direct.pair, 2)[1]


@pytest.mark.parametrize("cause", ["veille", "echange"])
def test_question_en_direct_sans_phrase_finale_oubliee(direct, cause):  # noqa: F811
    d = direct("commercial", FICHIERS, ia=True)
    d.montrer_direct("Quel est votre budget ?", False)
    d.questions_en_direct("Quel est le délai de livraison ? Et", False)
    # the transcriber never gave the final text
    if cause == "veille":
        d.activer_ecoute(False)
        d.activer_ecoute(True)
    else:
        d.nouvel_echange()
    assert (d.envoi_en_direct, d.direct_signature) == (None, [])
    d.phrase_client("Vous livrez à Lyon demain ?")
    assert d.non_traites == [] and page(d, "direct")[-1][1]["final"] is False
