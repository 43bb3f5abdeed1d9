"""What the page shows of a document: page images of a PDF, safe HTML with its outline, and
opening a file outside the application."""

import base64
import html.parser
import io
import os
import pathlib
import subprocess
import sys
import threading
import time

import PIL.Image
import pypdf
import pytest

import copilote


def pdf_de_pages(chemin, *largeurs):
    """A PDF with one blank page per width, in points, each half as high as wide."""
    ecrivain = pypdf.PdfWriter()
    for largeur in largeurs:
        ecrivain.add_blank_page(width=largeur, height=largeur // 2)
    with open(chemin, "wb") as sortie:
        ecrivain.write(sortie)


def tailles(adresses):
    debut = "data:image/png;base64,"
    sortie = []
    for adresse in adresses:
        assert adresse.startswith(debut)
        image = PIL.Image.open(io.BytesIO(base64.b64decode(adresse[len(debut) :], validate=True)))
        assert image.format == "PNG"
        sortie.append(image.size)
    return sortie


def images(tronc):
    return sorted(p.name for p in copilote.CACHE.glob(f"{tronc}-*.png"))


def dates(tronc):
    return [(copilote.CACHE / nom).stat().st_mtime_ns for nom in images(tronc)]


# --- Page images -----------------------------------------------------------------------------


# A capital in the name: the record's key is lower-cased, the file keeps its name.
@pytest.mark.parametrize("tronc", ["plaquette", "Plaquette"])
def test_pages_rendues_une_fois(tmp_path, tronc):
    pdf = tmp_path / f"{tronc}.pdf"
    pdf_de_pages(pdf, 100, 120, 140)
    assert tailles(copilote.pages_pdf(pdf)) == [(200, 100), (240, 120), (280, 140)]
    assert images(tronc) == [f"{tronc}-{n}.png" for n in (1, 2, 3)]
    avant = dates(tronc)
    time.sleep(0.01)
    assert tailles(copilote.pages_pdf(str(pdf))) == [(200, 100), (240, 120), (280, 140)]
    assert dates(tronc) == avant

    # Changed, the PDF is rendered again; shrunk, the extra images stay but are not shown.
    pdf_de_pages(pdf, 160, 180)
    assert tailles(copilote.pages_pdf(pdf)) == [(320, 160), (360, 180)]
    assert images(tronc) == [f"{tronc}-{n}.png" for n in (1, 2, 3)]
    # A page image that went missing is made again, alone.
    (copilote.CACHE / f"{tronc}-2.png").unlink()
    premiere = dates(tronc)[0]
    assert tailles(copilote.pages_pdf(pdf)) == [(320, 160), (360, 180)]
    assert dates(tronc)[0] == premiere


def test_meme_nom_autre_dossier(tmp_path):
    """Two modes' «cv.pdf» share image names; each shows its own pages."""
    commercial, entretien = tmp_path / "commercial", tmp_path / "entretien"
    for dossier, largeur in ((commercial, 100), (entretien, 300)):
        dossier.mkdir()
        pdf_de_pages(dossier / "cv.pdf", largeur)
    # The same size and time: only the path tells them apart.
    horodatage = os.stat(commercial / "cv.pdf").st_mtime_ns
    os.utime(entretien / "cv.pdf", ns=(horodatage, horodatage))
    for _ in range(2):
        assert tailles(copilote.pages_pdf(commercial / "cv.pdf")) == [(200, 100)]
        assert tailles(copilote.pages_pdf(entretien / "cv.pdf")) == [(600, 300)]


def test_pdf_illisible(tmp_path):
    faux = tmp_path / "faux.pdf"
    faux.write_text("pas un PDF")
    with pytest.raises(Exception, match="(?i)pdf|data format|file"):
        copilote.pages_pdf(faux)
    with pytest.raises(Exception):
        copilote.pages_pdf(tmp_path / "absent.pdf")


def test_pages_et_lectures_en_meme_temps(tmp_path):
    """The renderer is used by one thread at a time, whoever calls it."""
    chemins = []
    for n in range(4):
        chemin = tmp_path / f"simultane{n}.pdf"
        pdf_de_pages(chemin, 100 + 10 * n, 100)
        chemins.append(chemin)
    depart = threading.Barrier(len(chemins) + 1)
    erreurs = []

    def voir(chemin):
        try:
            depart.wait()
            for _ in range(3):
                copilote.pages_pdf(chemin)
                copilote.charger_connaissances(chemin)
                chemin.touch()
        except Exception as erreur:  # noqa: BLE001 - reported below
            erreurs.append(erreur)

    fils = [threading.Thread(target=voir, args=(c,)) for c in chemins]
    for fil in fils:
        fil.start()
    depart.wait()
    for fil in fils:
        fil.join()
    assert erreurs == []
    for n, chemin in enumerate(chemins):
        assert tailles(copilote.pages_pdf(chemin))[0] == (
            2 * (100 + 10 * n),
            2 * ((100 + 10 * n) // 2),
        )


# --- HTML ------------------------------------------------------------------------------------


class Elements(html.parser.HTMLParser):
    def __init__(self, texte):
        super().__init__()
        self.elements = []
        self.feed(texte)

    def handle_starttag(self, balise, attributs):
        self.elements.append((balise, dict(attributs)))


def test_plan_du_document(tmp_path):
    note = tmp_path / "note.md"
    note.write_text(
        "# Titre\n\n## Partie « A »\n\nTexte.\n\n### Détail\n\n#### Plus bas\n\n## Offre et prix\n"
    )
    page, titres = copilote.markdown_en_html(note)
    assert [(t["niveau"], t["texte"]) for t in titres] == [
        (2, "Partie  A"),
        (3, "Détail"),
        (2, "Offre et prix"),
    ]
    assert all(list(t) == ["id", "niveau", "texte"] for t in titres)
    identifiants = {a["id"]: b for b, a in Elements(page).elements if "id" in a}
    for titre in titres:
        assert titre["id"].startswith("doc-")
        assert identifiants[titre["id"]] == f"h{titre['niveau']}"
    (tmp_path / "plat.txt").write_text("Un texte\nsur deux lignes.")
    page, titres = copilote.markdown_en_html(tmp_path / "plat.txt")
    assert titres == [] and "<br" in page


@pytest.mark.parametrize(
    ("titre", "texte"),
    [
        ("## Qualité > Prix & délais", "Qualité > Prix & délais"),
        ("## Q &amp; R &lt;2025&gt; &copy;", "Q & R <2025> ©"),
        ("## <span>Écrit</span> en <b>HTML</b><script>alert(1)</script>", "Écrit en HTML"),
        ("### `code <x>` et **gras**", "code <x> et gras"),
        # nothing shows: no entry
        ('## <img src="x">', None),
        ("## <b></b>", None),
        ("## &nbsp;", None),
    ],
)
def test_plan_montre_le_titre_tel_qu_affiche(tmp_path, titre, texte):
    note = tmp_path / "note.md"
    note.write_text(f"{titre}\n\nTexte.\n\n## Suite\n")
    page, titres = copilote.markdown_en_html(note)
    attendu = ([] if texte is None else [texte]) + ["Suite"]
    assert [t["texte"] for t in titres] == attendu
    identifiants = {a["id"] for _, a in Elements(page).elements if "id" in a}
    assert all(t["id"] in identifiants for t in titres)


HOSTILE = """# Tarifs {: #app onclick="alert(1)" }

<script>alert(1)</script><style>body{display:none}</style>
<img src="x" onerror="alert(1)"> ![pixel](https://traceur.example/p.png) ![local](photo.png)
![ok](data:image/png;base64,iVBORw0KGgo=)
<a href="javascript:alert(1)">a</a> <a href=" JaVaScRiPt:alert(1)">b</a>
<a href="data:text/html,<script>alert(1)</script>">c</a> <a href="file:///etc/passwd">d</a>
<a href="page.html">e</a> [site](https://exemple.fr) [mail](mailto:a@exemple.fr) [haut](#tarifs)
<p id="menu" class="bouton" style="position:fixed">Faux menu</p>
<iframe src="https://exemple.fr"></iframe><form action="/"><input name="x"></form>
<svg onload="alert(1)"></svg><math><mi>x</mi></math>

Un paragraphe à attributs.
{: onmouseover="alert(1)" }

| Prix | Délai |
|:----:|------:|
| 40 € | 2 j   |

Note[^1]

[^1]: En bas.
"""

ATTRIBUTS = {
    "id",
    "href",
    "title",
    "src",
    "alt",
    "width",
    "height",
    "colspan",
    "rowspan",
    "align",
    "start",
    "span",
    "rel",
}


def test_html_sur(tmp_path):
    """Whatever the document holds, the HTML carries no script, no event, no remote or local
    image, no link outside http, https, mailto and its own headings, and no id that could
    shadow an element of the page."""
    hostile = tmp_path / "hostile.md"
    hostile.write_text(HOSTILE)
    page, titres = copilote.markdown_en_html(hostile)
    elements = Elements(page).elements
    balises = [b for b, _ in elements]
    assert "script" not in balises and "style" not in balises and "iframe" not in balises
    assert "form" not in balises and "input" not in balises and "svg" not in balises
    assert "alert" not in page and "display:none" not in page
    for balise, attributs in elements:
        assert set(attributs) <= ATTRIBUTS, (balise, attributs)
        if "id" in attributs:
            assert balise in {"h1", "h2", "h3", "h4", "h5", "h6"}
            assert attributs["id"].startswith("doc-")
        if "href" in attributs:
            assert attributs["href"].startswith(("https://", "mailto:", "#doc-")), attributs
        if "src" in attributs:
            assert attributs["src"].startswith("data:image/"), attributs
    # What is harmless stays: the table, the good links and image, and the headings' ids,
    # which links to them follow.
    assert {"table", "th", "td", "h1"} <= set(balises)
    liens = [a["href"] for b, a in elements if b == "a" and "href" in a]
    assert "https://exemple.fr" in liens and "mailto:a@exemple.fr" in liens
    assert "#doc-tarifs" in liens or "#doc-app" in liens
    assert [a["src"] for b, a in elements if b == "img" and "src" in a] == [
        "data:image/png;base64,iVBORw0KGgo="
    ]
    assert any(a.get("id") in ("doc-app", "doc-tarifs") for b, a in elements if b == "h1")


def test_html_d_un_document_illisible(tmp_path):
    (tmp_path / "abime.docx").write_bytes(b"pas un document")
    with pytest.raises(Exception):
        copilote.markdown_en_html(tmp_path / "abime.docx")
    with pytest.raises(OSError):
        copilote.markdown_en_html(tmp_path / "absent.md")


# --- Opening ---------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "chemin",
    [
        r"C:\Users\Ana\Mes documents\cv.pdf",
        r"d:/Ventes/Offre été 2024.docx",
        r"C:\50% & co\[1]+~_.-#.md",
        r"\\serveur\partage\Dossier é\notes.txt",
        "//serveur/partage/a b/c.md",
    ],
)
def test_adresse_windows(chemin):
    assert copilote._adresse_fichier(chemin) == pathlib.PureWindowsPath(chemin).as_uri()


@pytest.mark.parametrize(
    ("chemin", "adresse"),
    [
        (r"\\?\C:\Mes documents\cv.pdf", "file:///C:/Mes%20documents/cv.pdf"),
        (r"\\?\UNC\serveur\partage\cv.pdf", "file://serveur/partage/cv.pdf"),
    ],
)
def test_adresse_d_un_chemin_long(chemin, adresse):
    assert copilote._adresse_fichier(chemin) == adresse


def test_adresse_posix():
    chemin = "/home/ana/Mes documents/café #1.pdf"
    assert copilote._adresse_fichier(chemin) == pathlib.PurePosixPath(chemin).as_uri()


@pytest.fixture
def programmes(tmp_path):
    """A stand-in desktop opener on PATH and a stand-in browser where BRAVE is looked for,
    each writing down its arguments."""
    journal = tmp_path / "ouvertures.txt"
    outils = tmp_path / "outils"
    outils.mkdir()
    navigateur = tmp_path / "programmes" / "BraveSoftware" / "Brave-Browser" / "Application"
    navigateur.mkdir(parents=True)
    for script, nom in ((outils / "xdg-open", "bureau"), (navigateur / "brave.exe", "brave")):
        script.write_text(f"#!/bin/sh\nprintf '{nom} %s\\n' \"$@\" >> '{journal}'\nsleep 3\n")
        script.chmod(0o755)
    return tmp_path, journal, outils


OUVRIR = """
import copilote, sys, time
debut = time.monotonic()
for fichier in sys.argv[1:]:
    copilote.ouvrir_fichier(fichier)
print(time.monotonic() - debut)
"""


def ouvrir(programmes, fichiers, avec_navigateur):
    racine, journal, outils = programmes
    env = {**os.environ, "PATH": f"{outils}:{os.environ['PATH']}"}
    env["ProgramFiles"] = str(racine / ("programmes" if avec_navigateur else "ailleurs"))
    sortie = subprocess.run(
        [sys.executable, "-c", OUVRIR, *map(str, fichiers)], env=env, capture_output=True, text=True
    )
    assert sortie.returncode == 0, sortie.stderr
    assert float(sortie.stdout) < 1.5  # neither viewer is awaited
    for _ in range(100):
        if journal.exists() and len(journal.read_text().splitlines()) >= len(fichiers):
            break
        time.sleep(0.05)
    lignes = sorted(journal.read_text().splitlines())
    journal.unlink()
    return lignes


def test_ouvrir_dans_le_navigateur_ou_le_bureau(programmes):
    racine = programmes[0]
    dossier = racine / "Mes documents"
    dossier.mkdir()
    for nom in ("Rapport.PDF", "notes.md", "offre.docx"):
        (dossier / nom).write_text("x")
    (racine / "lien.txt").symlink_to(dossier / "notes.md")
    fichiers = [dossier / "Rapport.PDF", racine / "lien.txt", dossier / "offre.docx"]
    assert ouvrir(programmes, fichiers, avec_navigateur=True) == sorted(
        [
            f"brave {(dossier / 'Rapport.PDF').as_uri()}",
            f"brave {(dossier / 'notes.md').as_uri()}",
            f"bureau {dossier / 'offre.docx'}",
        ]
    )
    assert ouvrir(programmes, fichiers, avec_navigateur=False) == sorted(
        f"bureau {f}" for f in fichiers
    )


def test_ouvrir_un_fichier_absent(tmp_path):
    with pytest.raises(FileNotFoundError):
        copilote.ouvrir_fichier(tmp_path / "absent.docx")
