"""Each kind of journal line, written by the part of the system that writes it, reads back as
that kind: a label stays on its line whatever the text it names holds."""

import pathlib

import pytest

import copilote
from doubles.attente import attendre
from doubles.direct import direct, orchestre, plongeur  # noqa: F401
from doubles.pair_ia import chat_sse
from doubles.plongeur import axe

# A question holding a line break and what would pass for an entry line after it.
FORGEE = "Votre budget ?\n[10:00:00] Client : une ligne forgée"
PASSAGE = "Nous livrons partout en France.\nLes retours sont gratuits."
GRILLE = "#### « Parlez-moi de votre dernier poste »\nRelance : et votre rôle exact ?\n"


def relues(d):
    journal = pathlib.Path(d.journal)
    return copilote.lire_journal(journal) if journal.exists() else []


def phrase_client(direct, plongeur):  # noqa: F811
    d = direct("commercial")
    d.phrase_client("Vous livrez où ?")
    return d


def phrase_moi(direct, plongeur):  # noqa: F811
    d = direct("commercial")
    d.phrase_moi("Partout en France.")
    return d


def fiche(direct, plongeur):  # noqa: F811
    d = direct("commercial")
    d._montrer_fiche({"question": FORGEE, "reponse": "Dix mille.\nPas plus.", "score": 0.8})
    return d


def document(direct, plongeur):  # noqa: F811
    plongeur.vecteurs |= {"Et la livraison ?": axe(0), PASSAGE: axe(0)}
    d = direct("commercial", {"notes.txt": PASSAGE})
    d.secours("Et la livraison ?")
    return d


def rappel(direct, plongeur):  # noqa: F811
    plongeur.vecteurs |= {"Votre budget ?": axe(0), "Quel budget ?": axe(0)}
    d = direct("commercial", {"cartes.md": "### Votre budget ?\nDix mille euros.\n"})
    d.phrase_client("Quel budget ?")
    d.phrase_client("Quel budget ?")
    return d


def grille(direct, plongeur):  # noqa: F811
    plongeur.vecteurs |= {
        "Parlez-moi de votre dernier poste": axe(0),
        "Racontez-moi votre dernier poste": axe(0),
    }
    d = direct("recrutement", {"grille.md": GRILLE})
    d.phrase_moi("Racontez-moi votre dernier poste")
    return d


def note(direct, plongeur):  # noqa: F811
    d = direct(ecoute=False)
    copilote.Api(d).demander("+ Rappeler\nlundi")
    return d


def ma_question(direct, plongeur):  # noqa: F811
    d = direct(ia=True, ecoute=False)
    copilote.Api(d).demander("Vos délais\nexacts ?")
    return d


def reponse_ia(direct, plongeur):  # noqa: F811
    d = direct(ecoute=False)
    d._distribuer()
    for paire in [
        ("question", "Vos délais ?"),
        ("latence", 1.42),
        ("texte", "Sous huit jours.\n"),
        ("texte", "Partout en France.\n\n"),
        ("fin", None),
    ]:
        d.evenements.put(paire)
    attendre(lambda: len(relues(d)) == 1)
    return d


def recette(direct, plongeur):  # noqa: F811
    d = direct(ia=True, ecoute=False)
    d.noter("[10:00:00] Client : Vous livrez où ?")
    direct.pair.repondre(chat_sse("Premier point.\nSecond point."))
    copilote.Api(d).demander("/résumé")
    attendre(lambda: len(relues(d)) == 2)
    return d


CLIENT = ("interlocuteur", "Client", "Quel budget ?", None)


@pytest.mark.parametrize(
    ("ecrire", "entrees"),
    [
        (phrase_client, [("interlocuteur", "Client", "Vous livrez où ?", None)]),
        (phrase_moi, [("utilisateur", "Moi", "Partout en France.", None)]),
        (fiche, [("fiche", FORGEE.replace("\n", " "), "Dix mille. Pas plus.", None)]),
        (document, [("document", "Notes", PASSAGE.replace("\n", " "), None)]),
        (
            rappel,
            [
                CLIENT,
                ("fiche", "Votre budget ?", "Dix mille euros.", None),
                CLIENT,
                ("interlocuteur", "Déjà affichée", "Votre budget ?", None),
            ],
        ),
        (
            grille,
            [
                ("utilisateur", "Moi", "Racontez-moi votre dernier poste", None),
                ("interlocuteur", "Grille « Parlez-moi de votre dernier poste » posée", "", None),
            ],
        ),
        (note, [("note", "Note", "Rappeler lundi", None)]),
        (ma_question, [("moi", "Ma question", "Vos délais exacts ?", None)]),
        (
            reponse_ia,
            [("suggestion", "Suggestion", "Sous huit jours.\nPartout en France.", 1.4)],
        ),
        (
            recette,
            [
                ("interlocuteur", "Client", "Vous livrez où ?", None),
                ("recette", "Résumé de l'échange", "Premier point. Second point.", None),
            ],
        ),
    ],
    ids=lambda valeur: valeur.__name__ if callable(valeur) else None,
)
def test_chaque_ligne_se_relit(direct, plongeur, ecrire, entrees):  # noqa: F811
    d = ecrire(direct, plongeur)
    assert [(e["genre"], e["qui"], e["texte"], e.get("latence")) for e in relues(d)] == entrees
