"""How the prompter reads an answer: shown as it streams, held to its end and judged, or dropped;
the questions to ask, paced by mode."""

# ruff: noqa: F401, F811  (the fixtures come from the prompter's thread tests)
import pytest

from test_souffleur_fil import FIN, REFLECHIT, demarre, horloge, montree, outil, souffleur, tour

Q = "Livrez-vous vite ?"


@pytest.mark.parametrize(
    "morceaux, incertain, attendu",
    [
        # The first words go out once 14 characters follow the bullets, as they were received.
        (
            (" - Nous livrons", " en 48 heures", " partout."),
            False,
            montree(Q, " - Nous livrons en 48 heures", " partout."),
        ),
        (("Oui, 48 h.",), False, montree(Q, "Oui, 48 h.")),
        (("RIEN",), False, []),
        (("- RIEN",), False, []),
        (("**RIEN**",), False, []),
        (("rien.",), False, []),
        (("RIEN : ce n'est pas", " une question."), False, []),
        # Rien in a sentence is an answer.
        (
            ("Rien ne vous engage", " à signer aujourd'hui."),
            False,
            montree(Q, "Rien ne vous engage", " à signer aujourd'hui."),
        ),
        (("  \n ",), False, []),
        (
            ("À DEMANDER : Quel est ", "votre budget ?"),
            False,
            montree("À demander", "Quel est votre budget ?"),
        ),
        (("A DEMANDER:Quel budget ?",), False, montree("À demander", "Quel budget ?")),
        # Behind a bullet the opening is no suggestion: shown live, as it stands.
        (("- À DEMANDER : Quel budget ?",), False, montree(Q, "- À DEMANDER : Quel budget ?")),
        (
            ("Bonjour et merci pour votre appel.\n", "Nous livrons en 48 heures."),
            False,
            montree(Q, "Nous livrons en 48 heures."),
        ),
        (("Merci beaucoup !",), False, []),
        (("Nous livrons", " en 48 heures."), True, montree(Q, "Nous livrons en 48 heures.")),
        (("RIEN",), True, []),
    ],
    ids=[
        "directe",
        "courte",
        "rien",
        "rien-puce",
        "rien-gras",
        "rien-minuscules",
        "rien-suivi",
        "rien-qui-engage",
        "blanche",
        "a-demander",
        "a-demander-colle",
        "a-demander-puce",
        "politesse",
        "politesse-seule",
        "incertaine",
        "incertaine-rien",
    ],
)
def test_lecture_d_une_reponse(souffleur, outil, morceaux, incertain, attendu):
    s, evenements = demarre(souffleur, outil, tour(*morceaux))
    s.demander("message", Q, incertain=incertain)
    assert evenements.reponse() == [REFLECHIT, *attendu, evenements.pret]
    evenements.rien_de_plus()


def test_une_reponse_incertaine_vient_d_un_bloc(souffleur, outil, horloge):
    s, evenements = demarre(
        souffleur, outil, tour("Nous livrons en 48 heures", " partout.", attente="suite")
    )
    s.demander("message", Q, incertain=True)
    outil.attendre("bloque")
    horloge(5)
    assert evenements.restantes() == [REFLECHIT]
    outil.liberer("suite")
    # The delay is measured when the whole answer shows.
    assert evenements.reponse() == [
        ("question", Q),
        ("latence", 5.0),
        ("texte", "Nous livrons en 48 heures partout."),
        FIN,
        evenements.pret,
    ]


BUDGET = "À DEMANDER : Quel est votre budget ?"


@pytest.mark.parametrize(
    "mode, premiere, seconde_montree",
    [
        ("commercial", BUDGET, False),
        ("reunion", BUDGET, False),
        ("recrutement", BUDGET, True),
        # An opening without a question shows nothing but restarts the pause.
        ("commercial", "À DEMANDER :", False),
    ],
)
def test_les_questions_a_poser_sont_espacees(
    souffleur, outil, horloge, mode, premiere, seconde_montree
):
    s, evenements = demarre(souffleur, outil, tour(premiere), tour(BUDGET), mode=mode)
    suggestion = [REFLECHIT, *montree("À demander", "Quel est votre budget ?"), evenements.pret]
    rien = [REFLECHIT, evenements.pret]
    s.demander("un", Q)
    assert evenements.reponse() == (suggestion if premiere == BUDGET else rien)
    assert s.derniere_a_demander > 0
    horloge(100)
    s.demander("deux", Q)
    assert evenements.reponse() == (suggestion if seconde_montree else rien)
