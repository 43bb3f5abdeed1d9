"""The interview grid: the questions a recruiter means to ask, with what to listen for."""

import pytest

import copilote

GRILLE = """\
Relance : avant toute question, ignorée
#### « Parlez-moi\u00a0de votre dernier poste\u00a0»
Ce qu'on cherche : des résultats concrets
Signal d'alerte : [À remplir]
Bon signe : il cite des chiffres
Bon signe : il cite des chiffres précis
Relance : Et concrètement : quel était votre rôle ?
- Signal d'alerte : écrit en liste, ignoré
Ce qu’on cherche : apostrophe typographique, ignorée
Texte libre sans deux-points
####Collé au texte
Relance : après un titre qui n'en est pas un, ignorée
#### [À remplir]
signal d'alerte : reste vague
##### Cinq dièses
Relance : ignorée
#### Pourquoi nous ?
### Une fiche
Relance : ignorée
"""


def test_grille_d_un_fichier(tmp_path):
    (tmp_path / "ma-grille.md").write_text(GRILLE, encoding="utf-8")
    grille = copilote.grille_des_documents(tmp_path)
    assert grille == [
        {
            "question": "Parlez-moi\u00a0de votre dernier poste",
            "document": "Ma grille",
            "cherche": "des résultats concrets",
            "bon": "il cite des chiffres précis",
            "relance": "Et concrètement : quel était votre rôle ?",
        },
        {"question": "[À remplir]", "document": "Ma grille", "alerte": "reste vague"},
        {"question": "Pourquoi nous ?", "document": "Ma grille"},
    ]
    # The fields in the order their lines first appear.
    assert list(grille[0]) == ["question", "document", "cherche", "bon", "relance"]


def test_ordre_des_champs_et_valeur_gardee(tmp_path):
    (tmp_path / "g.md").write_text(
        "#### Q\nRelance : r\nBon signe : b\nRelance : [À remplir]\nce qu'on cherche :\n",
        encoding="utf-8",
    )
    (question,) = copilote.grille_des_documents(tmp_path)
    assert list(question.items()) == [
        ("question", "Q"),
        ("document", "G"),
        ("relance", "r"),
        ("bon", "b"),
        ("cherche", ""),
    ]


def test_plusieurs_fichiers(tmp_path):
    # A file that ends inside a question does not carry it into the next one.
    (tmp_path / "b-entretien.md").write_text("Relance : perdue\n#### Deux\n", encoding="utf-8")
    (tmp_path / "A-grille.MD").write_text("#### Un\nRelance : r\n", encoding="utf-8")
    (tmp_path / "notes.txt").write_text("#### Pas une grille\n", encoding="utf-8")
    grille = copilote.grille_des_documents(tmp_path)
    assert [(q["question"], q["document"]) for q in grille] == [
        ("Un", "A grille"),
        ("Deux", "B entretien"),
    ]
    assert grille[0]["relance"] == "r" and "relance" not in grille[1]


def test_dossier_ou_fichier_seul(tmp_path):
    fichier = tmp_path / "grille.md"
    fichier.write_text("#### Q\n", encoding="utf-8")
    assert copilote.grille_des_documents(fichier) == []
    assert copilote.grille_des_documents(tmp_path / "absent") == []


def test_fichiers_difficiles(tmp_path):
    # A byte-order mark and Windows line ends hide nothing; bytes that are not UTF-8 are
    # replaced rather than losing the whole grid.
    (tmp_path / "a.md").write_bytes("\ufeff#### Première\r\nRelance : oui\r\n".encode())
    (tmp_path / "b.md").write_bytes("#### Délai ?\nBon signe : précis\n".encode("cp1252"))
    assert copilote.grille_des_documents(tmp_path) == [
        {"question": "Première", "document": "A", "relance": "oui"},
        {"question": "D\ufffdlai ?", "document": "B", "bon": "pr\ufffdcis"},
    ]
    (tmp_path / "c.md").mkdir()
    with pytest.raises(OSError):
        copilote.grille_des_documents(tmp_path)


def test_constantes():
    assert copilote.CHAMPS_GRILLE == {
        "ce qu'on cherche": "cherche",
        "bon signe": "bon",
        "signal d'alerte": "alerte",
        "relance": "relance",
    }
    assert copilote.GRILLE.match("####\u00a0«\u00a0Q\u00a0»\u00a0").group(1) == "Q"
    assert not copilote.GRILLE.match(" #### Q")
