"""Document text cut into sentences that carry enough words to be compared."""

import pytest

import copilote

NEUF = "un deux trois quatre cinq six sept huit neuf"


@pytest.mark.parametrize(
    ("texte", "phrases"),
    [
        ("", []),
        (" \n\t\u00a0\n", []),
        (
            "Nous livrons en sept jours ouvrés partout.",
            ["Nous livrons en sept jours ouvrés partout."],
        ),
        ("Trois mots seulement", []),
        (f"{NEUF}. {NEUF}!", [f"{NEUF}.", f"{NEUF}!"]),
        # A finished short sentence is followed after one space, without a full stop.
        (
            "Un deux trois quatre cinq. Six sept huit neuf dix onze.",
            ["Un deux trois quatre cinq. Six sept huit neuf dix onze."],
        ),
        # A heading-like fragment gets ". " before what follows.
        (
            "Nos tarifs\nL'abonnement de base coûte quarante euros par mois hors taxes.",
            ["Nos tarifs. L'abonnement de base coûte quarante euros par mois hors taxes."],
        ),
        ("Prix :\nQuarante euros par mois.", ["Prix : Quarante euros par mois."]),
        ("Et puis…\nQuarante euros par mois.", ["Et puis…. Quarante euros par mois."]),
        # List marks go, on both ends of a line.
        ("- Prix\n- Délai\n- Trois jours", ["Prix. Délai. Trois jours"]),
        ("• Prix\n* Délai\nTrois jours -", ["Prix. Délai. Trois jours"]),
        # Headings keep their marks; bold marks go before anything else.
        ("## Nos tarifs\nQuarante euros par mois", ["## Nos tarifs. Quarante euros par mois"]),
        ("**Prix** de __base__ : quarante euros", ["Prix de base : quarante euros"]),
        ("__- Prix__\nDélai de trois jours", ["Prix. Délai de trois jours"]),
        # The remainder at the end needs four words.
        (f"{NEUF}. Un deux trois quatre", [f"{NEUF}.", "Un deux trois quatre"]),
        (f"{NEUF}. Un deux trois", [f"{NEUF}."]),
        # Cut after a sentence end followed by any white space, no-break space included.
        (f"{NEUF}?\u00a0{NEUF}…\t{NEUF}", [f"{NEUF}?", f"{NEUF}…", NEUF]),
    ],
)
def test_phrases(texte, phrases):
    assert copilote.phrases_du_texte(texte) == phrases


def test_longueurs_sur_un_vrai_texte():
    texte = (
        "## Notre offre\n\nUn abonnement mensuel, sans engagement.\n"
        "- Support inclus\n- Mise en route en une semaine\n\n"
        "Nous accompagnons les équipes commerciales depuis la prise de contact jusqu'à la "
        "signature. Chaque client a un interlocuteur unique. Fin."
    )
    phrases = copilote.phrases_du_texte(texte)
    assert all(len(p.split()) >= 8 for p in phrases[:-1]) and len(phrases[-1].split()) >= 4

    # Nothing is lost but the list marks; only full stops are added.
    def mots(t):
        return [m.strip(".") for m in t.split() if m != "-"]

    assert mots(" ".join(phrases)) == mots(texte)
    assert phrases[0] == "## Notre offre. Un abonnement mensuel, sans engagement."
