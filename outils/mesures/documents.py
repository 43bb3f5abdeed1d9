"""The knowledge text of a folder, built again before every AI request."""

import tempfile
from pathlib import Path

from commun import Mesure, chronometrer

PAGES = 100
LIGNES_PAR_PAGE = 40


def pdf_de_texte(pages: list[list[str]]) -> bytes:
    """A PDF whose pages hold these lines in Helvetica, as a word processor would lay them."""
    objets = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        None,  # the page tree, once the pages are numbered
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    enfants = []
    for lignes in pages:
        flux = [b"BT /F1 10 Tf 14 TL 56 800 Td"]
        for ligne in lignes:
            echappee = ligne.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
            flux.append(b"(" + echappee.encode("cp1252") + b") Tj T*")
        flux.append(b"ET")
        contenu = b"\n".join(flux)
        objets.append(b"<< /Length %d >>\nstream\n" % len(contenu) + contenu + b"\nendstream")
        objets.append(
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
            b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % len(objets)
        )
        enfants.append(b"%d 0 R" % len(objets))
    objets[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(enfants), len(pages))
    sortie = bytearray(b"%PDF-1.4\n")
    positions = []
    for numero, objet in enumerate(objets, 1):
        positions.append(len(sortie))
        sortie += b"%d 0 obj\n" % numero + objet + b"\nendobj\n"
    debut_table = len(sortie)
    sortie += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objets) + 1)
    for position in positions:
        sortie += b"%010d 00000 n \n" % position
    sortie += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objets) + 1,
        debut_table,
    )
    return bytes(sortie)


def _dossier_de_connaissances(dossier: Path) -> None:
    pages = []
    for page in range(1, PAGES + 1):
        lignes = [f"Chapitre {page} : offre et conditions"]
        for ligne in range(1, LIGNES_PAR_PAGE):
            lignes.append(
                f"Ligne {ligne} de la page {page} : livraison sous {ligne % 7 + 1} jours, "
                f"tarif de {page * 10 + ligne} euros, garantie de {ligne % 3 + 1} ans."
            )
        pages.append(lignes)
    (dossier / "catalogue.pdf").write_bytes(pdf_de_texte(pages))
    (dossier / "notes.md").write_text("## Questions fréquentes\n\nLivraison en deux jours.\n")


def _documents_illisibles(dossier: Path) -> None:
    """What a real folder holds beside its documents: a PDF locked by a password, files cut
    short or of another format, the lock file that an office program leaves beside an open
    document."""
    import pypdf

    protege = pypdf.PdfWriter(clone_from=dossier / "catalogue.pdf")
    protege.encrypt(user_password="secret", owner_password="proprio", algorithm="AES-256")
    protege.write(dossier / "protégé.pdf")
    (dossier / "coupé.pdf").write_bytes(b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog")
    for nom in ("coupé.docx", "coupé.xlsx", "coupé.pptx"):
        (dossier / nom).write_bytes(b"PK\x03\x04\x14\x00" + bytes(200))
    (dossier / "~$catalogue.docx").write_bytes(b"\x0bAna Martin" + bytes(150))


def _seconde_lecture(illisibles: bool):
    import copilote

    with tempfile.TemporaryDirectory() as nom:
        dossier = Path(nom)
        _dossier_de_connaissances(dossier)
        if illisibles:
            _documents_illisibles(dossier)
        texte = copilote.charger_connaissances(dossier)
        assert f"page {PAGES}" in texte, "le PDF du banc d'essai n'a pas été lu"
        return chronometrer(lambda: copilote.charger_connaissances(dossier), "ms")


MESURES = [
    Mesure("connaissances", "ms", lambda: _seconde_lecture(False), 5),
    # The same folder with six documents that cannot be read: their failure is kept too.
    Mesure("connaissances_illisibles", "ms", lambda: _seconde_lecture(True), 5),
]
