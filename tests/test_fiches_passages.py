"""The passages cut from a knowledge folder's documents, to be shown when they answer."""

import shutil
from pathlib import Path

import pytest

import copilote

DOCUMENTS = Path(__file__).parent / "fichiers" / "documents"


def ligne(n, fin="."):
    """A line of exactly `n` characters, one word, without a sentence end inside."""
    return "a" * (n - len(fin)) + fin


def passages(tmp_path, texte, nom="notes.md"):
    (tmp_path / nom).write_text(texte, encoding="utf-8")
    return copilote.passages_des_documents(tmp_path)


def test_vrais_documents(tmp_path, capfd):
    for fichier in DOCUMENTS.iterdir():
        shutil.copy(fichier, tmp_path / fichier.name)
    (tmp_path / "abime.docx").write_bytes(b"PK\x03\x04 pas un document Word")
    (tmp_path / "NOTES.TXT").write_text(
        "## Livraison\n\nNous livrons partout en France sous trois jours ouvrés, sans frais.",
        encoding="utf-8",
    )
    (tmp_path / "ignore.markdown").write_text(ligne(100), encoding="utf-8")
    trouves = copilote.passages_des_documents(tmp_path)

    # Files in name order without case; the damaged one is reported and gives nothing.
    assert [p["document"] for p in trouves] == [
        "Classeur",
        "CV",
        "CV",
        "Notes",
        "Presentation",
        "Rapport",
        "Rapport",
    ]
    assert "abime.docx" in capfd.readouterr().err
    assert trouves[1] == {
        "document": "CV",
        "titre": "Expérience professionnelle",
        "texte": "Dix ans de vente de logiciels aux entreprises, du premier rendez-vous à la "
        "signature. J’ai dirigé une équipe de cinq commerciaux.\n"
        "Stylo : Prix : 2,50 € ; Quantité : 10.\n"
        "Cahier : Prix : 4,00 € ; Quantité : 0.",
        "cle": "Expérience professionnelle. Dix ans de vente de logiciels aux entreprises, du "
        "premier rendez-vous à la signature. J’ai dirigé une équipe de cinq commerciaux.\n"
        "Stylo : Prix : 2,50 € ; Quantité : 10.\n"
        "Cahier : Prix : 4,00 € ; Quantité : 0.",
    }
    assert trouves[3]["cle"] == (
        "Livraison. Nous livrons partout en France sous trois jours ouvrés, sans frais."
    )
    # Headings without text of their own give no passage; short text carries on.
    assert [(p["titre"], p["texte"]) for p in trouves[5:]] == [
        (
            "Résultats",
            "Le chiffre d’affaires progresse.\nStylo : Prix : 2,50 ; Prix : 0.\n"
            "Cahier : Prix : deux lignes.",
        ),
        ("Perspectives", "Pas un titre\nAvant le tableau vide.\nAprès le tableau vide."),
    ]

    # One document given in place of the folder.
    seul = copilote.passages_des_documents(tmp_path / "rapport.docx")
    assert seul == trouves[5:]


def test_dossiers_vides_ou_absents(tmp_path, capfd):
    assert copilote.passages_des_documents(tmp_path) == []
    (tmp_path / "image.png").write_bytes(b"\x89PNG")
    assert copilote.passages_des_documents(tmp_path) == []
    assert copilote.passages_des_documents(tmp_path / "absent.docx") == []
    assert "absent.docx" in capfd.readouterr().err


@pytest.mark.parametrize(
    ("texte", "longueurs"),
    [
        # 120 is not more than a third of the size: the next paragraph joins it.
        (f"{ligne(120)}\n\n{ligne(100)}", [221]),
        (f"{ligne(200)}\n\n{ligne(100)}", [200, 100]),
        # 200 + 200 stays within 450; 401 + 200 does not.
        (f"{ligne(200)}\n{ligne(200)}\n{ligne(200)}", [401, 200]),
        # The test leaves out the joining space: 225 + 225 passes and makes 451.
        (f"{ligne(225)}\n{ligne(225)}", [451]),
        (f"{ligne(225)}\n{ligne(226)}", [225, 226]),
        # A long line is cut into its sentences, a sentence is never cut.
        (" ".join([ligne(100)] * 10), [403, 403, 201]),
        (ligne(600), [600]),
        ("\u00a0" + " ".join([ligne(300)] * 2), [300, 300]),
        # Too short to stand alone, at a heading or at the end of the file.
        (f"{ligne(39)}\n\n## Titre\n\n{ligne(40)}", [40]),
        (f"{ligne(100)}\nune ligne [À remplir] parmi d'autres", []),
    ],
    ids=[
        "paragraphe court reporte",
        "paragraphe long clos",
        "trois lignes",
        "espace non compte",
        "un de trop",
        "ligne de phrases",
        "phrase seule trop longue",
        "espace insecable",
        "39 ou 40",
        "a remplir",
    ],
)
def test_tailles(tmp_path, texte, longueurs):
    assert [len(p["texte"]) for p in passages(tmp_path, texte)] == longueurs


def test_phrases_longues_une_par_ligne(tmp_path):
    (premier, *_) = passages(tmp_path, " ".join([ligne(100)] * 10))
    assert premier["texte"] == "\n".join([ligne(100)] * 4)


TITRES = """\
Texte avant tout titre, assez long pour un passage.

## « Nos tarifs »
L'abonnement coûte quarante euros par mois, **sans engagement**.

### Quel est votre prix ?
Quarante euros par mois, ce que la fiche dit déjà très bien.

Un second paragraphe de la fiche, caché lui aussi du découpage.

#### Une question de grille
Ce qu'on cherche : une réponse précise et chiffrée du candidat.

## Délais
Livraison en trois jours.
# ligne qui commence par un dièse au milieu
    ## **Titre en gras**, indenté
#hashtag
Le titre est le dernier de ceux qui ouvrent le paragraphe.
"""


def test_titres_et_sections_ignorees(tmp_path):
    trouves = passages(tmp_path, TITRES)
    assert [(p["titre"], p["texte"], p["cle"]) for p in trouves] == [
        (
            "",
            "Texte avant tout titre, assez long pour un passage.",
            "Texte avant tout titre, assez long pour un passage.",
        ),
        (
            "Nos tarifs",
            "L'abonnement coûte quarante euros par mois, sans engagement.",
            "Nos tarifs. L'abonnement coûte quarante euros par mois, sans engagement.",
        ),
        (
            "Délais",
            "Livraison en trois jours.\n# ligne qui commence par un dièse au milieu\n"
            "## Titre en gras, indenté\n#hashtag\n"
            "Le titre est le dernier de ceux qui ouvrent le paragraphe.",
            "Délais. Livraison en trois jours.\n# ligne qui commence par un dièse au milieu\n"
            "## Titre en gras, indenté\n#hashtag\n"
            "Le titre est le dernier de ceux qui ouvrent le paragraphe.",
        ),
    ]


def test_titres_en_tete_de_paragraphe(tmp_path):
    texte = (
        f"   ## **Gras**\n#hashtag\n{ligne(60)}\n\n#### Grille\n{ligne(60)}\n\n## Fin\n{ligne(60)}"
    )
    trouves = passages(tmp_path, texte)
    # Consecutive headings: the last one is the title; bold stays in the title only.
    assert [(p["titre"], p["cle"][:12]) for p in trouves] == [
        ("hashtag", "hashtag. aaa"),
        ("Fin", "Fin. aaaaaaa"),
    ]
    texte = f"## **Prix**\n**{ligne(40)}**"
    ((p),) = passages(tmp_path, texte)
    assert (p["titre"], p["texte"]) == ("**Prix**", ligne(40))


def test_gras_compte_dans_la_taille(tmp_path):
    # 148 characters and four asterisks make 152: the paragraph ends its passage.
    trouves = passages(tmp_path, f"**{ligne(148)}**\n\n{ligne(100)}")
    assert [len(p["texte"]) for p in trouves] == [148, 100]


def test_marque_d_ordre_d_octets(tmp_path):
    ((p),) = passages(tmp_path, f"\ufeff## Titre\n{ligne(60)}")
    assert p["titre"] == "Titre"
    # A card section after a byte-order mark stays hidden.
    assert passages(tmp_path, f"\ufeff### Fiche\n{ligne(60)}") == []


def test_constantes():
    assert copilote.TAILLE_PASSAGE == 450
    assert copilote.GRAS.sub("", "**a** __b__ _c_ *d*") == "a b _c_ *d*"
