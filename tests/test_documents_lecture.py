"""The document readers: one document text per file, whatever office program wrote it.

The files in fichiers/documents were written by LibreOffice (Writer, Calc and Impress) from
small flat documents, so that the readers meet real office output: cv.pdf (a letter-spaced
title, headings, prose, a table, a second page), rapport.docx (styles, a merged header cell, a
header, a footer, a footnote, an empty table), classeur.xlsx (a percentage, booleans, a zero, a
date, durations, formulas, an empty sheet, a one-row sheet) and presentation.pptx (a title with
spaces around it, a text box with an empty paragraph and a line break, a table, notes, slides
without a title or with a blank one). police-cff.pdf was written by hand: one page whose font
is a Type 1 font embedded as a CFF program, as some PDF writers embed theirs.
"""

import datetime
import decimal
import random
import re
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

import docx.opc.exceptions
import openpyxl
import pptx.exc
import pypdf
import pytest

import copilote

FICHIERS = Path(__file__).parent / "fichiers" / "documents"

CV = """\
## RÉSUMÉ

## Ana Martin

## Expérience professionnelle

Dix ans de vente de logiciels aux entreprises, du premier rendez-vous à la signature. \
J’ai dirigé une équipe de cinq commerciaux.

Stylo : Prix : 2,50 € ; Quantité : 10.
Cahier : Prix : 4,00 € ; Quantité : 0.

## Compétences

Négociation, prospection et conduite du changement."""

RAPPORT = """\
## Bilan annuel

Édition interne

## Résultats

Le chiffre d’affaires progresse.

Stylo : Prix : 2,50 ; Prix : 0.
Cahier : Prix : deux lignes.

## Perspectives

Pas un titre

Avant le tableau vide.



Après le tableau vide."""

CLASSEUR = """\
## Suivi

Alpha : Remise : 0.25 ; Signé : False ; Appels : 0 ; Date : 2024-03-05 00:00:00 ; \
Durée : 0:00:00 ; Total : 12.
Bêta : Remise : 0.1 ; Signé : True ; Appels : 3 ; Durée : 1 day, 2:03:04 ; Total : 15.

## Total

Total ; 42."""

PRESENTATION = """\
## Notre offre

Premier point

Second point

suite du point

Essentiel : Prix : 0.

Insister sur le prix.
Puis conclure.

## Diapositive 2

Sans titre ici

## Diapositive 3

## Diapositive 4"""

ATTENDUS = {
    "cv.pdf": CV,
    "rapport.docx": RAPPORT,
    "classeur.xlsx": CLASSEUR,
    "presentation.pptx": PRESENTATION,
}

LECTEURS = {
    ".pdf": copilote.pdf_en_markdown,
    ".docx": copilote.docx_en_markdown,
    ".xlsx": copilote.xlsx_en_markdown,
    ".pptx": copilote.pptx_en_markdown,
}


# --- Files that office programs wrote ---------------------------------------------------------


@pytest.mark.parametrize("nom", ATTENDUS)
def test_document_ecrit_par_un_logiciel_de_bureau(nom):
    chemin = FICHIERS / nom
    assert LECTEURS[chemin.suffix](chemin) == ATTENDUS[nom]
    assert copilote.lire_document(chemin) == ATTENDUS[nom]
    assert copilote.lire_document(str(chemin)) == ATTENDUS[nom]


@pytest.mark.parametrize(
    ("source", "nom"),
    [
        ("cv.pdf", "Rapport.Final.PDF"),
        ("rapport.docx", "offre.tar.docx"),
        ("classeur.xlsx", "CHIFFRES.XLSX"),
        ("presentation.pptx", "Démo.Pptx"),
    ],
)
def test_le_dernier_suffixe_choisit_le_lecteur_sans_casse(tmp_path, source, nom):
    shutil.copy(FICHIERS / source, tmp_path / nom)
    assert copilote.lire_document(tmp_path / nom) == ATTENDUS[source]


@pytest.mark.parametrize(
    ("nom", "octets", "texte"),
    [
        ("notes.md", b"# Titre\r\nligne\rfin\r\n", "# Titre\nligne\nfin\n"),
        ("sans_suffixe", b"  libre  \n\n", "  libre  \n\n"),
        ("offre.csv", b"a;b\r\n1;2", "a;b\n1;2"),
        ("long.markdown", b"\xef\xbb\xbfavec BOM", "\ufeffavec BOM"),
        ("ancien.txt", b"caf\xe9 cr\xe8me", "caf\ufffd cr\ufffdme"),
        ("rapport.pdf.txt", b"%PDF-1.4 pas lu comme PDF", "%PDF-1.4 pas lu comme PDF"),
        ("vide.txt", b"", ""),
    ],
)
def test_les_autres_fichiers_sont_du_texte(tmp_path, nom, octets, texte):
    (tmp_path / nom).write_bytes(octets)
    assert copilote.lire_document(tmp_path / nom) == texte


# --- Documents that cannot be read ------------------------------------------------------------


def tronque(source, destination):
    octets = source.read_bytes()
    destination.write_bytes(octets[: len(octets) // 3])


def texte_brut(source, destination):
    destination.write_text("Ceci n'est pas un document.\n")


@pytest.mark.parametrize("abimer", [tronque, texte_brut])
@pytest.mark.parametrize(
    ("source", "erreur"),
    [
        ("cv.pdf", pypdf.errors.PdfReadError),
        ("rapport.docx", docx.opc.exceptions.PackageNotFoundError),
        ("classeur.xlsx", zipfile.BadZipFile),
        ("presentation.pptx", pptx.exc.PackageNotFoundError),
    ],
)
def test_un_document_abime_leve_l_erreur_du_paquet(tmp_path, abimer, source, erreur):
    chemin = tmp_path / source
    abimer(FICHIERS / source, chemin)
    with pytest.raises(erreur):
        copilote.lire_document(chemin)


@pytest.mark.parametrize(
    ("nom", "dossier"),
    [
        ("absent.pdf", False),
        ("absent.xlsx", False),
        ("absent.txt", False),
        ("dossier.pdf", True),
        ("dossier.docx", True),
        ("dossier.xlsx", True),
        ("dossier.md", True),
    ],
)
def test_un_fichier_absent_ou_un_dossier_leve_une_erreur_de_fichier(tmp_path, nom, dossier):
    if dossier:
        (tmp_path / nom).mkdir()
    with pytest.raises(OSError):
        copilote.lire_document(tmp_path / nom)


@pytest.mark.parametrize("nom", ["Nouveau.docx", "Nouveau.pptx", "Nouveau.xlsx", "Nouveau.pdf"])
def test_un_fichier_sans_octet_est_un_document_vide(tmp_path, nom):
    # What a desktop's "New document" entry leaves until the program first saves it.
    (tmp_path / nom).write_bytes(b"")
    assert copilote.lire_document(tmp_path / nom) == ""


def chiffrer(chemin, mot_de_passe, algorithme):
    ecrivain = pypdf.PdfWriter(clone_from=FICHIERS / "cv.pdf")
    ecrivain.encrypt(user_password=mot_de_passe, owner_password="proprio", algorithm=algorithme)
    ecrivain.write(chemin)


@pytest.mark.parametrize("algorithme", ["AES-256", "AES-128", "RC4-128"])
def test_un_pdf_chiffre_sans_mot_de_passe_se_lit(tmp_path, algorithme):
    chiffrer(tmp_path / "cv.pdf", "", algorithme)
    assert copilote.lire_document(tmp_path / "cv.pdf") == CV


def test_un_pdf_protege_par_un_mot_de_passe_le_dit(tmp_path):
    chiffrer(tmp_path / "protégé.pdf", "secret", "AES-256")
    with pytest.raises(RuntimeError, match="« protégé.pdf » est protégé par un mot de passe"):
        copilote.lire_document(tmp_path / "protégé.pdf")


# --- PDF ---------------------------------------------------------------------------------------


def test_un_pdf_sans_texte_donne_le_texte_vide(tmp_path):
    for pages in (0, 2):
        ecrivain = pypdf.PdfWriter()
        for _ in range(pages):
            ecrivain.add_blank_page(width=200, height=100)
        ecrivain.write(tmp_path / f"{pages}.pdf")
        assert copilote.pdf_en_markdown(tmp_path / f"{pages}.pdf") == ""


def test_un_pdf_lit_ses_lettres_dans_sa_police_cff(capfd):
    # It shows the codes of «AB», which the font program's own encoding gives the glyphs
    # «eacute» and «agrave»; the PDF gives the font no other encoding.
    capfd.readouterr()
    assert copilote.lire_document(FICHIERS / "police-cff.pdf") == "éà"
    assert capfd.readouterr().err == ""


def test_ce_que_pypdf_repare_ne_s_ecrit_pas_sur_la_sortie_d_erreur(tmp_path):
    # A wrong offset of the cross-reference table, that pypdf finds again and logs; read in a
    # process of its own, since the test runner takes log lines for itself.
    octets = re.sub(rb"startxref\s+\d+", b"startxref\n12", (FICHIERS / "cv.pdf").read_bytes())
    (tmp_path / "cv.pdf").write_bytes(octets)
    code = "import sys, copilote; sys.stdout.write(copilote.lire_document(sys.argv[1]))"
    lecture = subprocess.run(
        [sys.executable, "-c", code, tmp_path / "cv.pdf"], capture_output=True, text=True
    )
    assert (lecture.stdout, lecture.stderr) == (CV, "")


def test_une_page_que_la_mise_en_page_ne_lit_pas_se_lit_a_plat(monkeypatch):
    lire = pypdf.PageObject.extract_text
    appels = []

    def extraire(page, *args, **kwargs):
        appels.append(kwargs.get("extraction_mode"))
        if kwargs.get("extraction_mode") == "layout":
            raise ValueError("mise en page illisible")
        return lire(page, *args, **kwargs)

    monkeypatch.setattr(pypdf.PageObject, "extract_text", extraire)
    texte = copilote.pdf_en_markdown(FICHIERS / "cv.pdf")
    assert appels == ["layout", None, "layout", None]
    # The plain text keeps single spaces between columns: the table is prose there.
    assert texte.startswith("## RÉSUMÉ\n\n## Ana Martin\n\n## Expérience professionnelle\n\n")
    assert "\n\n## Produit Prix Quantité\n\n## Stylo 2,50 € 10\n\n" in texte
    assert texte.endswith("## Compétences\n\nNégociation, prospection et conduite du changement.")


def test_une_page_illisible_des_deux_facons_fait_echouer_le_document(monkeypatch):
    def extraire(page, *args, **kwargs):
        raise ValueError("page illisible")

    monkeypatch.setattr(pypdf.PageObject, "extract_text", extraire)
    with pytest.raises(ValueError, match="page illisible"):
        copilote.pdf_en_markdown(FICHIERS / "cv.pdf")


@pytest.mark.parametrize(
    ("lignes", "attendu"),
    [
        (["Expérience professionnelle"], "## Expérience professionnelle"),
        (["Élan", "Ana Martin"], "## Élan\n\n## Ana Martin"),
        (["É" * 70], "## " + "É" * 70),
        (["É" * 71], "É" * 71),
        (["Un deux trois quatre cinq six sept huit"], "## Un deux trois quatre cinq six sept huit"),
        (
            ["Un deux trois quatre cinq six sept huit neuf"],
            "Un deux trois quatre cinq six sept huit neuf",
        ),
        (["Expérience professionnelle."], "Expérience professionnelle."),
        (["1. Expérience"], "1. Expérience"),
        (["expérience"], "expérience"),
        (["« Expérience"], "« Expérience"),
        (["Mes atouts (suite)"], "Mes atouts (suite)"),
        (["Il a dit « oui »"], "Il a dit « oui »"),
        (["Questions ?", "Bilan :", "Vite !"], "Questions ? Bilan : Vite !"),
        (["\u2160 Introduction"], "## \u2160 Introduction"),
        (["\U0001d404xpérience"], "## \U0001d404xpérience"),
        (["\u01c5ungla"], "\u01c5ungla"),
        (["  première ligne", "", "   ", "seconde ligne  "], "première ligne seconde ligne"),
        (
            [
                "Ce document présente mon parcours.",
                "Compétences",
                "Gestion de projet agile et conduite du changement.",
            ],
            "Ce document présente mon parcours.\n\n## Compétences\n\n"
            "Gestion de projet agile et conduite du changement.",
        ),
        (["", "  \u00a0 "], ""),
    ],
)
def test_sections_d_une_page(lignes, attendu):
    assert copilote.pdf_en_sections("\n".join(lignes)) == attendu


def test_sections_coupent_a_toutes_les_fins_de_ligne():
    fins = ["\n", "\r", "\r\n", "\v", "\f", "\x1c", "\x1d", "\x1e", "\x85", "\u2028", "\u2029"]
    texte = "".join("fin." + fin for fin in fins)
    assert copilote.pdf_en_sections(texte) == " ".join(["fin."] * len(fins))
    assert copilote.pdf_en_sections("Titre\u2028Autre titre") == "## Titre\n\n## Autre titre"


# --- Tables of laid-out PDF text -------------------------------------------------------------


def ligne(*morceaux):
    """A laid-out line: (position, text) pairs, padded with spaces."""
    texte = ""
    for position, mot in morceaux:
        assert len(texte) <= position or not texte
        texte = texte.ljust(position) + mot
    return texte


ENTETE = ligne((0, "Produit"), (13, "Prix"), (23, "Quantité"))


@pytest.mark.parametrize(
    ("lignes", "debut", "attendu"),
    [
        (
            [ENTETE, ligne((0, "Stylo"), (13, "2,50"), (23, "10")), "   ", "après"],
            0,
            ([["Produit", "Prix", "Quantité"], ["Stylo", "2,50", "10"]], 2),
        ),
        (
            ["avant", ENTETE, ligne((0, "Stylo"), (13, "2,50"), (23, "10"))],
            1,
            ([["Produit", "Prix", "Quantité"], ["Stylo", "2,50", "10"]], 3),
        ),
        ([ENTETE, ""], 0, None),
        ([ENTETE], 0, None),
        ([ligne((0, "Produit"), (13, "Prix")), ligne((0, "Stylo"), (13, "2,50"))], 0, None),
        (["Produit  Prix  Quantité", "Stylo  2,50  10"], 0, None),
        (
            [
                ligne((0, "Désignation"), (20, "Prix")),
                ligne((0, "du produit"), (14, "HT"), (20, "TTC")),
                ligne((0, "Stylo"), (14, "2,50"), (20, "3,00")),
            ],
            0,
            ([["Désignation du produit", "HT", "Prix TTC"], ["Stylo", "2,50", "3,00"]], 3),
        ),
        (
            [
                ENTETE,
                ligne((0, "Stylo"), (13, "2,50"), (23, "10")),
                ligne((13, "le lot"), (23, "cartons")),
                ligne((0, "Développe-"), (13, "100")),
                ligne((0, "ment"), (13, "par jour")),
            ],
            0,
            (
                [
                    ["Produit", "Prix", "Quantité"],
                    ["Stylo", "2,50 le lot", "10 cartons"],
                    ["Développe-ment", "100 par jour", ""],
                ],
                5,
            ),
        ),
        (
            [ENTETE, ligne((13, "unitaire")), ligne((0, "Stylo"), (13, "2,50"), (23, "10"))],
            0,
            ([["Produit", "Prix unitaire", "Quantité"], ["Stylo", "2,50", "10"]], 3),
        ),
        # Two characters left of a column start still belong to it; three go to the one before.
        (
            [ENTETE, ligne((0, "Stylo"), (11, "2,50"), (20, "10"))],
            0,
            ([["Produit", "Prix", "Quantité"], ["Stylo", "2,50 10", ""]], 2),
        ),
        # Columns + 1 runs still make a row; one more ends the table.
        (
            [
                ENTETE,
                ligne((0, "Stylo"), (13, "2,50"), (23, "10")),
                ligne((0, "A"), (4, "B"), (13, "C"), (23, "D")),
                ligne((0, "a"), (4, "b"), (8, "c"), (13, "d"), (23, "e")),
            ],
            0,
            ([["Produit", "Prix", "Quantité"], ["Stylo", "2,50", "10"], ["A B", "C", "D"]], 3),
        ),
        # Positions count characters, not bytes; a no-break space separates runs too.
        (
            [
                "Été 2024\u00a0\u00a0\u00a0Prix\u00a0\u00a0\u00a0Qté",
                ligne((0, "Été"), (11, "2,50"), (18, "10")),
            ],
            0,
            ([["Été 2024", "Prix", "Qté"], ["Été", "2,50", "10"]], 2),
        ),
    ],
)
def test_tableau_pdf(lignes, debut, attendu):
    rangees, fin = copilote.tableau_pdf(lignes, debut)
    if attendu is None:
        assert (rangees, fin) == (None, debut)
    else:
        assert (rangees, fin) == attendu


def test_tableau_pdf_hors_des_lignes():
    with pytest.raises(IndexError):
        copilote.tableau_pdf(["Produit   Prix   Qté"], 1)


# --- Table rows --------------------------------------------------------------------------------

VIDE = None


@pytest.mark.parametrize(
    ("rangees", "lignes"),
    [
        ([["Nom", "Âge"], ["Ana", 31]], ["Ana : Âge : 31."]),
        ([["Produit", "Prix", "Prix"], ["A", 10, 10]], ["A : Prix : 10."]),
        ([[VIDE, "T1", "T2"], ["CA", 10, VIDE]], ["CA : T1 : 10."]),
        ([["Nom", "Ville"], [VIDE, "Lyon"]], ["Nom : Ville : Lyon."]),
        ([[VIDE, "Ville"], ["  ", "Lyon"]], [" : Ville : Lyon."]),
        ([["Nom", "Ville"], ["Ana", VIDE]], ["Ana."]),
        ([["Total", VIDE, 42]], ["Total ; 42."]),
        ([], []),
        ([[], [VIDE, " \t"], ["", "\u00a0"]], []),
        ([[VIDE, VIDE], ["Nom", "Ville"], ["Ana", "Lyon"]], ["Ana : Ville : Lyon."]),
        ([["Nom", "Ville"], ["Ana", "Lyon", "en trop"], ["Léo"]], ["Ana : Ville : Lyon.", "Léo."]),
        ([["Produit", "Prix"], ["A", "3 €."]], ["A : Prix : 3 €.."]),
        ([["Nom", "Note"], ["  Ana\n", "deux\n  lignes\tici"]], ["Ana : Note : deux lignes ici."]),
        (
            [["Nom", "Ville"], ["Ana", "Lyon"], ["Léo", "Nice"]],
            ["Ana : Ville : Lyon.", "Léo : Ville : Nice."],
        ),
        # Zero and false are values; only no value and blank text are empty.
        ([["Compte", "Solde", "Actif"], [0, 0, False]], ["0 : Solde : 0 ; Actif : False."]),
        (
            [["Tâche", "Durée", "Reste"], ["A", datetime.timedelta(0), 0.0]],
            ["A : Durée : 0:00:00 ; Reste : 0.0."],
        ),
        ([["Q", "R"], ["x", True], ["y", False]], ["x : R : True.", "y : R : False."]),
        ([[0]], ["0."]),
    ],
)
def test_lignes_de_tableau(rangees, lignes):
    assert copilote.lignes_de_tableau(rangees) == lignes


@pytest.mark.parametrize(
    "valeur",
    [
        True,
        False,
        0,
        -17,
        2**70,
        12.0,
        -0.0,
        3.14159,
        0.0001,
        0.00001,
        1.5e16,
        1e15,
        123456789.125,
        float("inf"),
        float("-inf"),
        float("nan"),
        datetime.datetime(2024, 3, 5, 14, 30),
        datetime.datetime(2024, 3, 5, 14, 30, 0, 250000),
        datetime.datetime(2024, 3, 5, 14, 30, tzinfo=datetime.timezone.utc),
        datetime.date(2024, 3, 5),
        datetime.date(2, 1, 9),
        datetime.time(9, 5),
        datetime.time(9, 5, 0, 7),
        datetime.timedelta(0),
        datetime.timedelta(hours=2, minutes=3, seconds=4),
        datetime.timedelta(days=1, hours=2, minutes=3, seconds=4),
        datetime.timedelta(days=3),
        datetime.timedelta(seconds=-1),
        datetime.timedelta(days=-2, microseconds=5),
        decimal.Decimal("0.10"),
        "  texte\u00a0avec\tespaces ",
    ],
    ids=repr,
)
def test_forme_d_une_valeur_comme_str(valeur):
    assert copilote.lignes_de_tableau([["Total", valeur]]) == [
        " ; ".join(["Total", " ".join(str(valeur).split())]) + "."
    ]


# --- Workbooks ---------------------------------------------------------------------------------


def classeur(chemin, feuilles):
    """A workbook written by openpyxl: {title: rows}; a title starting with "." is hidden."""
    livre = openpyxl.Workbook()
    livre.remove(livre.active)
    for titre, rangees in feuilles.items():
        feuille = livre.create_sheet(titre.lstrip("."))
        if titre.startswith("."):
            feuille.sheet_state = "hidden"
        for rangee in rangees:
            feuille.append(rangee)
    livre.save(chemin)
    return chemin


def test_classeur_feuilles_cachees_formules_et_rangees_larges(tmp_path):
    chemin = classeur(
        tmp_path / "c.xlsx",
        {
            "Clients": [["Nom", "Ville"], ["Ana", "Lyon", "à rappeler"], ["Léo", "=1+1"]],
            ".Cachée": [["Seule", None, 5]],
            "Vide": [],
            "Formules": [["=2*3"]],
        },
    )
    # A formula that no spreadsheet program computed has no stored value.
    assert copilote.xlsx_en_markdown(chemin) == (
        "## Clients\n\nAna : Ville : Lyon ; à rappeler.\nLéo.\n\n## Cachée\n\nSeule ; 5."
    )
    assert copilote.xlsx_en_markdown(classeur(tmp_path / "v.xlsx", {"A": [], "B": [[None]]})) == ""


def test_classeur_lit_ses_premieres_rangees_seulement(tmp_path):
    rangees = [["Rang", "Valeur"]] + [[f"r{i}", i] for i in range(1, 5000)]
    chemin = classeur(
        tmp_path / "long.xlsx", {"Long": rangees, "Tardive": [[]] * 3000 + [["a", "b"], ["c", "d"]]}
    )
    texte = copilote.lire_document(chemin)
    lignes = texte.splitlines()
    assert lignes[:3] == ["## Long", "", "r1 : Valeur : 1."]
    assert lignes[-1] == "r2999 : Valeur : 2999."
    assert "Tardive" not in texte
    assert (
        copilote.xlsx_en_markdown(chemin, rangees_max=3)
        == "## Long\n\nr1 : Valeur : 1.\nr2 : Valeur : 2."
    )
    assert copilote.xlsx_en_markdown(chemin, rangees_max=3002).endswith("## Tardive\n\nc : b : d.")


def test_classeur_qui_annonce_plus_de_cellules_qu_il_n_en_a(tmp_path):
    honnete = classeur(
        tmp_path / "honnete.xlsx", {"Grand": [[f"n{i}", i, None] for i in range(3000)]}
    )
    gonfle = tmp_path / "gonfle.xlsx"
    with zipfile.ZipFile(honnete) as source, zipfile.ZipFile(gonfle, "w") as copie:
        for nom in source.namelist():
            octets = source.read(nom)
            if nom == "xl/worksheets/sheet1.xml":
                octets, n = re.subn(
                    rb'<dimension ref="[^"]*"', b'<dimension ref="A1:XFD1048576"', octets
                )
                assert n == 1
            copie.writestr(nom, octets)

    debut = time.perf_counter()
    attendu = copilote.lire_document(honnete)
    duree_honnete = time.perf_counter() - debut
    debut = time.perf_counter()
    assert copilote.lire_document(gonfle) == attendu
    duree_gonfle = time.perf_counter() - debut
    # Read as the 16384 columns that it announces, each row would cost 16384 cells.
    assert duree_gonfle < 3 * duree_honnete + 0.5


def test_octets_quelconques_decodes_comme_l_interprete(tmp_path):
    """Each invalid sequence is one U+FFFD, as `errors="replace"` has it: a truncated sequence,
    an overlong form, a surrogate or a point beyond U+10FFFF included."""
    hasard = random.Random(7)
    alphabet = [b"a", b"\xc3\xa9", b"\xe2\x82\xac", b"\xf0\x9f\x98\x80", b"\r", b"\n"]
    alphabet += [b"\xe2\x82", b"\xf0\x9f\x98", b"\xed\xa0\x80", b"\xc0\xaf", b"\xf4\x90\x80\x80"]
    alphabet += [bytes([o]) for o in (0x80, 0xBF, 0xC2, 0xE0, 0xF0, 0xF5, 0xFF)]
    fichier = tmp_path / "octets.txt"
    for _ in range(300):
        octets = b"".join(hasard.choice(alphabet) for _ in range(hasard.randrange(1, 12)))
        fichier.write_bytes(octets)
        attendu = octets.decode("utf-8", "replace").replace("\r\n", "\n").replace("\r", "\n")
        assert copilote.lire_document(fichier) == attendu, octets
