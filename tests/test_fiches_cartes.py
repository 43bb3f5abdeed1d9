"""Prepared-answer cards read from the Markdown files of a knowledge folder."""

import pytest

import copilote

FICHES = """\
Notes avant la première fiche : ignorées.

### Quel est votre prix ?
Notre offre démarre à 40 € par mois.

Engagement d'un an.

### « Pourquoi nous ? »
Parce que nous restons joignables le jour même.
Mots-clés : ancien ; ignoré
mots-clés : réactivité ; proximité ;  ; service
#### Détail
Ces lignes n'appartiennent à aucune fiche.
## Autre partie
### Tarifs
« Prix ? » 40 € par mois
« Durée ? » Un an
### Conditions
Prix : 40 €
Délai : 3 jours
"""


def lire(tmp_path, texte, nom="fiches.md", encodage="utf-8"):
    (tmp_path / nom).write_bytes(texte.encode(encodage))
    return copilote.reponses_preparees(tmp_path)


def test_fichier_realiste(tmp_path):
    assert lire(tmp_path, FICHES) == [
        {
            "question": "Quel est votre prix ?",
            "reponse": "Notre offre démarre à 40 € par mois.\nEngagement d'un an.",
        },
        {
            "question": "Pourquoi nous ?",
            "reponse": "Parce que nous restons joignables le jour même.",
            "mots_cles": ["réactivité", "proximité", "service"],
        },
        {"question": "Prix ?", "reponse": "40 € par mois"},
        {"question": "Durée ?", "reponse": "Un an"},
        {"question": "Prix", "reponse": "40 €"},
        {"question": "Délai", "reponse": "3 jours"},
    ]


@pytest.mark.parametrize(
    ("lignes", "attendu"),
    [
        # One line is always a whole card, whatever its form.
        (["« Prix ? » 40 €"], [("Titre", "« Prix ? » 40 €")]),
        (["Prix : 40 €"], [("Titre", "Prix : 40 €")]),
        # A lower-case rubric, or a mix of forms, keeps the card whole.
        (["prix : 40 €", "Délai : 3 jours"], [("Titre", "prix : 40 €\nDélai : 3 jours")]),
        (["« Prix ? » 40 €", "Délai : 3 jours"], [("Titre", "« Prix ? » 40 €\nDélai : 3 jours")]),
        # No space before the colon: no rubric.
        (["Prix: 40 €", "Délai: 3 jours"], [("Titre", "Prix: 40 €\nDélai: 3 jours")]),
        (["  Prix : 40 €  ", "\tDélai : 3 jours"], [("Prix", "40 €"), ("Délai", "3 jours")]),
        (["«Prix ?»40 €", "« Durée ? »  Un an"], [("Prix ?", "40 €"), ("Durée ?", "Un an")]),
        # Nothing to show: placeholder, keywords alone, empty title.
        (["Nous démarrons à [À remplir] par mois."], []),
        (["Mots-clés : prix"], []),
        # An indented "#" is content; "#tag" closes the card.
        (["  # pas un titre", "suite"], [("Titre", "# pas un titre\nsuite")]),
        (["#tag", "perdu"], []),
    ],
)
def test_formes_de_fiche(tmp_path, lignes, attendu):
    entrees = lire(tmp_path, "### Titre\n" + "\n".join(lignes) + "\n")
    assert [(e["question"], e["reponse"]) for e in entrees] == attendu
    assert not any("mots_cles" in e for e in entrees)


@pytest.mark.parametrize(
    ("ligne", "mots"),
    [
        ("Mots-clés : tarif ; prix ;  ; abonnement", ["tarif", "prix", "abonnement"]),
        ("Mots-Clés :prix", ["prix"]),
        ("MOTS CLES : prix", ["prix"]),
        ("mots-cles\u00a0:\u00a0prix ; [À remplir]", ["prix", "[À remplir]"]),
        ("mots-clés : ;", []),
    ],
)
def test_mots_cles(tmp_path, ligne, mots):
    (entree,) = lire(tmp_path, f"### Prix ?\n{ligne}\n40 € par mois\n")
    assert entree == {"question": "Prix ?", "reponse": "40 € par mois", "mots_cles": mots}


def test_titre_vide_et_titre_sans_espace(tmp_path):
    assert lire(tmp_path, "###   \nréponse\n###Titre\nréponse\n") == []


def test_ordre_des_fichiers_et_fichier_seul(tmp_path):
    for nom in ("b.md", "A.MD", "c.txt"):
        (tmp_path / nom).write_text(f"### {nom}\nréponse\n", encoding="utf-8")
    (tmp_path / "sous").mkdir()
    (tmp_path / "sous" / "d.md").write_text("### d\nréponse\n", encoding="utf-8")
    assert [e["question"] for e in copilote.reponses_preparees(tmp_path)] == ["A.MD", "b.md"]
    seul = copilote.reponses_preparees(str(tmp_path / "b.md"))
    assert [e["question"] for e in seul] == ["b.md"]


def test_une_fiche_ne_continue_pas_dans_le_fichier_suivant(tmp_path):
    (tmp_path / "a.md").write_text("### Ouverte\n", encoding="utf-8")
    (tmp_path / "b.md").write_text("Sans titre.\n### Fermée\nréponse\n", encoding="utf-8")
    assert copilote.reponses_preparees(tmp_path) == [{"question": "Fermée", "reponse": "réponse"}]


def test_chemins_absents(tmp_path):
    assert copilote.reponses_preparees(tmp_path / "notes.txt") == []
    with pytest.raises(OSError, match="notes.md"):
        copilote.reponses_preparees(tmp_path / "notes.md")
    # A folder named like a card file is a file that cannot be read.
    (tmp_path / "dossier.md").mkdir()
    with pytest.raises(OSError):
        copilote.reponses_preparees(tmp_path)


def test_fichier_windows_et_marque_d_ordre(tmp_path):
    # Saved by an old Windows editor: the card is still read, the bad byte replaced.
    (entree,) = lire(tmp_path, "### Délai ?\r\nTrois jours ouvrés.\r\n", encodage="cp1252")
    assert entree == {"question": "D\ufffdlai ?", "reponse": "Trois jours ouvr\ufffds."}
    # A byte-order mark does not hide the first card.
    (entree,) = lire(tmp_path, "\ufeff### Délai ?\r\nTrois jours.\r\n")
    assert entree == {"question": "Délai ?", "reponse": "Trois jours."}


def test_separateurs_de_ligne_unicode(tmp_path):
    (entree,) = lire(tmp_path, "### Délai ?\u2028Trois jours.\x85Sans frais.\r")
    assert entree == {"question": "Délai ?", "reponse": "Trois jours.\nSans frais."}
