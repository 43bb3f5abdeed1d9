"""The knowledge folder of a mode, its knowledge text, and the store that keeps document texts
for the run."""

import os
import shutil
import subprocess
import sys
import threading
from concurrent.futures import ThreadPoolExecutor

import docx
import docx.opc.exceptions
import pypdf
import pytest

import copilote


def pdf_blanc(chemin, pages=1):
    ecrivain = pypdf.PdfWriter()
    for _ in range(pages):
        ecrivain.add_blank_page(width=200, height=100)
    with open(chemin, "wb") as sortie:
        ecrivain.write(sortie)


def docx_de(chemin, *paragraphes):
    document = docx.Document()
    for paragraphe in paragraphes:
        document.add_paragraph(paragraphe)
    document.save(chemin)


# --- The folder of a mode --------------------------------------------------------------------


def noms(dossier):
    return sorted(p.name for p in dossier.iterdir())


def test_dossier_choisi_ou_force(tmp_path):
    modeles = noms(copilote.RESSOURCES / "modeles" / "commercial")
    choisi = tmp_path / "Ventes"
    reglages = {"dossiers": {"commercial": str(choisi), "reunion": ""}}

    # A chosen absolute folder is created once and filled with the mode's starters.
    assert copilote.dossier_du_mode("commercial", reglages) == choisi
    assert noms(choisi) == modeles
    (choisi / modeles[0]).unlink()
    assert copilote.dossier_du_mode("commercial", reglages) == choisi
    assert noms(choisi) == modeles[1:]

    # A relative choice lies under the data folder; an empty one means the mode's own folder.
    relatif = {"dossiers": {"entretien": f"choix-{tmp_path.name}"}}
    attendu = copilote.DONNEES / f"choix-{tmp_path.name}"
    try:
        assert copilote.dossier_du_mode("entretien", relatif) == attendu
        assert noms(attendu) == noms(copilote.RESSOURCES / "modeles" / "entretien")
    finally:
        shutil.rmtree(attendu, ignore_errors=True)
    propre = copilote.DONNEES / "connaissances" / "reunion"
    assert copilote.dossier_du_mode("reunion", reglages) == propre
    for vide in ({}, {"dossiers": None}, {"dossiers": {}}):
        assert copilote.dossier_du_mode("reunion", vide) == propre

    # A forced path wins over every choice and is neither created nor filled.
    force = f"perso-{tmp_path.name}"
    assert copilote.dossier_du_mode("commercial", reglages, force) == copilote.DONNEES / force
    assert not (copilote.DONNEES / force).exists()
    assert copilote.dossier_du_mode("commercial", reglages, tmp_path / "x.md") == tmp_path / "x.md"
    assert copilote.dossier_du_mode("commercial", reglages, "") == choisi

    with pytest.raises(KeyError):
        copilote.dossier_du_mode("vente", {})


def test_premier_usage_du_dossier_du_mode():
    dossier = copilote.DONNEES / "connaissances" / "entretien"
    shutil.rmtree(dossier, ignore_errors=True)
    assert copilote.dossier_du_mode("entretien", {}) == dossier
    assert noms(dossier) == noms(copilote.RESSOURCES / "modeles" / "entretien")
    # Emptied by the user, the folder stays empty; removed, it comes back filled.
    for document in dossier.iterdir():
        document.unlink()
    copilote.dossier_du_mode("entretien", {})
    assert noms(dossier) == []
    dossier.rmdir()
    copilote.dossier_du_mode("entretien", {})
    assert noms(dossier) == noms(copilote.RESSOURCES / "modeles" / "entretien")


EMBALLE = """
import sys
sys.frozen = True
sys._MEIPASS = {ressources!r}
import copilote
for mode in ("commercial", "reunion"):
    dossier = copilote.dossier_du_mode(mode, {{}})
    print(mode, sorted((p.name, oct(p.stat().st_mode & 0o777)) for p in dossier.iterdir()))
try:
    copilote.dossier_du_mode("entretien", {{"dossiers": {{"entretien": {bloque!r}}}}})
except OSError as erreur:
    print("OSError", erreur)
"""


def test_modeles_copies_avec_leurs_droits(tmp_path):
    """Starters of other resources: each is copied with its permission bits; a mode without
    starters gets an empty folder; a folder that cannot be made is an OSError."""
    ressources = tmp_path / "ressources"
    (ressources / "modeles" / "commercial").mkdir(parents=True)
    script = ressources / "modeles" / "commercial" / "outil.md"
    script.write_text("# Outil\n")
    script.chmod(0o754)
    (tmp_path / "fichier").write_text("")
    code = EMBALLE.format(ressources=str(ressources), bloque=str(tmp_path / "fichier" / "sous"))
    env = {**os.environ, "TAVELUNE_DONNEES": str(tmp_path / "donnees")}
    sortie = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)
    assert sortie.returncode == 0, sortie.stderr
    lignes = sortie.stdout.splitlines()
    assert lignes[:2] == ["commercial [('outil.md', '0o754')]", "reunion []"]
    assert lignes[2].startswith("OSError ") and "sous" in lignes[2]


# --- The knowledge text ----------------------------------------------------------------------


def test_texte_des_connaissances(tmp_path, capfd):
    (tmp_path / "b.md").write_text("\n  # Offre\n\nTexte de b.\n\n")
    (tmp_path / "A.txt").write_text("Texte de A.\r\nSuite.")
    pdf_blanc(tmp_path / "c.PDF")
    (tmp_path / "vide.txt").write_text(" \n")
    (tmp_path / "notes.csv").write_text("a;b")
    (tmp_path / "archives").mkdir()
    (tmp_path / "archives" / "vieux.md").write_text("Ancien.")
    (tmp_path / "dossier.md").mkdir()  # a folder under a document name cannot be read
    (tmp_path / "abime.docx").write_bytes(b"PK\x03\x04 pas un document")

    attendu = (
        "===== Document : A.txt =====\nTexte de A.\nSuite.\n\n"
        "===== Document : b.md =====\n# Offre\n\nTexte de b.\n\n"
        "===== Document : c.PDF =====\n\n\n"
        "===== Document : vide.txt =====\n"
    )
    capfd.readouterr()
    assert copilote.charger_connaissances(tmp_path) == attendu
    erreurs = capfd.readouterr().err
    assert "abime.docx" in erreurs and "dossier.md" in erreurs
    assert "vieux.md" not in erreurs and "notes.csv" not in erreurs
    # A damaged document is reported once while it stays as it is; a folder is looked at again.
    assert copilote.charger_connaissances(str(tmp_path)) == attendu
    erreurs = capfd.readouterr().err
    assert "abime.docx" not in erreurs and "dossier.md" in erreurs


def test_fichier_seul_et_chemin_absent(tmp_path, capfd):
    offre = tmp_path / "offre.csv"
    offre.write_text("poste;lieu\n")
    assert copilote.charger_connaissances(offre) == "===== Document : offre.csv =====\nposte;lieu"
    assert copilote.charger_connaissances(tmp_path / "vide") == ""
    assert "vide" in capfd.readouterr().err
    assert copilote.charger_connaissances(tmp_path / "rien.md") == ""
    vide = tmp_path / "vide"
    vide.mkdir()
    assert copilote.charger_connaissances(vide) == ""


def test_un_texte_reste_tant_que_le_fichier_ne_change_pas(tmp_path):
    """The store gives a document's text again only for the same path, size and time."""
    note = tmp_path / "note.md"
    note.write_text("version un")
    horodatage = os.stat(note).st_mtime_ns
    assert copilote.charger_connaissances(tmp_path).endswith("version un")

    # Same size, same time: the kept text, which proves that the file was not read again.
    note.write_text("version 2!")
    os.utime(note, ns=(horodatage, horodatage))
    assert copilote.charger_connaissances(tmp_path).endswith("version un")
    # A new time, or a new size at the same time, reads the file again.
    os.utime(note, ns=(horodatage + 1000, horodatage + 1000))
    assert copilote.charger_connaissances(tmp_path).endswith("version 2!")
    note.write_text("version trois")
    os.utime(note, ns=(horodatage + 1000, horodatage + 1000))
    assert copilote.charger_connaissances(tmp_path).endswith("version trois")

    # The kept text again through another writing of the folder's path, and in the viewer.
    note.write_text("VERSION TROIS")
    os.utime(note, ns=(horodatage + 1000, horodatage + 1000))
    assert copilote.charger_connaissances(f"{tmp_path}/./").endswith("version trois")
    assert "version trois" in copilote.markdown_en_html(note)[0]
    # A document gone from its folder leaves the store: back with the same size and time, it is
    # read again.
    note.unlink()
    assert copilote.charger_connaissances(tmp_path) == ""
    note.write_text("version tr0is")
    os.utime(note, ns=(horodatage + 1000, horodatage + 1000))
    assert copilote.charger_connaissances(tmp_path).endswith("version tr0is")


def test_seuls_les_derniers_dossiers_sont_gardes(tmp_path):
    premier = tmp_path / "premier"
    premier.mkdir()
    note = premier / "note.md"
    note.write_text("ancien")
    horodatage = os.stat(note).st_mtime_ns
    copilote.charger_connaissances(premier)
    for n in range(10):
        autre = tmp_path / f"autre{n}"
        autre.mkdir()
        (autre / "a.md").write_text(str(n))
        copilote.charger_connaissances(autre)
    note.write_text("recent")
    os.utime(note, ns=(horodatage, horodatage))
    assert copilote.charger_connaissances(premier).endswith("recent")


def test_un_document_abime_n_est_lu_et_signale_qu_une_fois(tmp_path, monkeypatch, capfd):
    """Its failure is kept like a text, by path, size and time: neither the knowledge text nor
    the passages read it again, and its trace is printed once."""
    abime = tmp_path / "abime.docx"
    abime.write_bytes(b"PK\x03\x04 pas un document")
    (tmp_path / "note.md").write_text("Note.")
    lire = docx.Document
    lus = []

    def espion(chemin, *args):
        lus.append(chemin)
        return lire(chemin, *args)

    monkeypatch.setattr(docx, "Document", espion)
    capfd.readouterr()
    for _ in range(3):
        assert copilote.charger_connaissances(tmp_path) == "===== Document : note.md =====\nNote."
        assert copilote.passages_des_documents(tmp_path) == []
    assert len(lus) == 1
    assert capfd.readouterr().err.count("Document laissé de côté") == 1
    # The viewer still says why.
    with pytest.raises(docx.opc.exceptions.PackageNotFoundError):
        copilote.markdown_en_html(abime)

    # Saved again, it is read again.
    horodatage = os.stat(abime).st_mtime_ns
    os.utime(abime, ns=(horodatage + 1000, horodatage + 1000))
    lus.clear()
    copilote.charger_connaissances(tmp_path)
    assert len(lus) == 1 and "abime.docx" in capfd.readouterr().err


def test_une_lecture_manquee_n_est_pas_gardee(tmp_path, monkeypatch, capfd):
    """A document that the system would not open (open elsewhere, on Windows) is tried again at
    every load, and reported once while it stays closed to us."""
    docx_de(tmp_path / "cv.docx", "Chef de projet.")
    essais = []

    def en_panne(*_):
        essais.append(1)
        raise OSError("lecture impossible pour l'instant")

    monkeypatch.setattr(docx, "Document", en_panne)
    assert copilote.charger_connaissances(tmp_path) == ""
    assert "cv.docx" in capfd.readouterr().err
    assert copilote.charger_connaissances(tmp_path) == ""
    assert len(essais) == 2 and capfd.readouterr().err == ""
    monkeypatch.undo()
    assert copilote.charger_connaissances(tmp_path) == (
        "===== Document : cv.docx =====\nChef de projet."
    )


def test_lectures_simultanees(tmp_path):
    dossiers = []
    for n in range(3):
        dossier = tmp_path / f"mode{n}"
        dossier.mkdir()
        for i in range(5):
            (dossier / f"doc{i}.md").write_text(f"## Partie {i}\n\nDossier {n}, document {i}.\n")
        dossiers.append(dossier)
    attendus = [copilote.charger_connaissances(d) for d in dossiers]
    depart = threading.Barrier(6)

    def lire(n):
        depart.wait()
        resultats = []
        for tour in range(30):
            dossier = dossiers[(n + tour) % 3]
            resultats.append((dossier, copilote.charger_connaissances(dossier)))
            copilote.markdown_en_html(dossier / "doc0.md")
        return resultats

    with ThreadPoolExecutor(6) as groupe:
        for resultats in groupe.map(lire, range(6)):
            for dossier, texte in resultats:
                assert texte == attendus[dossiers.index(dossier)]
