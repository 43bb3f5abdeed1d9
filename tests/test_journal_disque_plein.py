"""A journal and the files replaced whole on a disk that fills up: a line goes in whole or not
at all, a journal never begins without its header, and the error says that the disk is full."""

import subprocess
import sys

import pytest

import copilote
from doubles.disque import disque_plein

PLEIN = "le disque est plein"
# Longer than a page, so that it cannot fit in what the journal's last page has left.
LONGUE = "[10:00:01] Note : " + "x" * 6000


@pytest.fixture
def disque(tmp_path):
    with disque_plein(tmp_path / "disque") as disque:
        yield disque


def notes(journal):
    return [e["texte"] for e in copilote.lire_journal(journal) if e["genre"] == "note"]


def test_une_ligne_entre_entiere_ou_pas_du_tout(disque):
    journal = disque.dossier / "journal.txt"
    copilote._ajouter_au_journal(journal, "[10:00:00] Note : avant", "Dupont", "commercial")
    avant = journal.read_bytes()
    disque.remplir()
    with pytest.raises(
        OSError, match=f"^Le journal « {journal} » ne peut pas être écrit : {PLEIN}.$"
    ):
        copilote._ajouter_au_journal(journal, LONGUE, "Dupont", "commercial")
    assert journal.read_bytes() == avant
    disque.liberer()
    copilote._ajouter_au_journal(journal, "[10:00:02] Note : après", "Dupont", "commercial")
    assert notes(journal) == ["avant", "après"]


def test_un_journal_cree_disque_plein_aura_son_entete(disque):
    journal = disque.dossier / "journal.txt"
    disque.remplir()
    with pytest.raises(OSError, match=PLEIN):
        copilote._ajouter_au_journal(journal, LONGUE, "Dupont", "commercial")
    assert not journal.exists()
    disque.liberer()
    copilote._ajouter_au_journal(journal, "[10:00:02] Note : après", "Dupont", "commercial")
    assert copilote.mode_du_journal(journal) == "commercial"
    assert notes(journal) == ["après"]


def test_un_journal_reste_vide_recoit_son_entete(tmp_path):
    # As a full disk left it with an earlier build.
    journal = tmp_path / "journal.txt"
    journal.touch()
    copilote._ajouter_au_journal(journal, "[10:00:02] Note : après", "Dupont", "reunion")
    assert copilote.mode_du_journal(journal) == "reunion"


def test_un_fichier_remplace_dit_que_le_disque_est_plein(disque):
    journal = disque.dossier / "journal.txt"
    copilote._ajouter_au_journal(journal, LONGUE, "Dupont", "commercial")
    avant = journal.read_bytes()
    disque.remplir()
    with pytest.raises(
        OSError, match=f"^Le fichier « {journal} » ne peut pas être écrit : {PLEIN}.$"
    ):
        copilote.changer_mode_du_journal(journal, "entretien")
    assert journal.read_bytes() == avant
    assert [f.name for f in disque.dossier.iterdir() if f.name != ".bourre"] == ["journal.txt"]


# Run as nobody from within the folder, so that the folders above it need not be opened to it.
REFUSER = """
import copilote, os
os.setgid(65534)
os.setuid(65534)
try:
    copilote.changer_mode_du_journal("journal.txt", "entretien")
except OSError as erreur:
    print(erreur)
"""


def test_un_dossier_refuse_est_dit_refuse(tmp_path):
    journal = tmp_path / "journal.txt"
    copilote._ajouter_au_journal(journal, "[10:00:00] Note : avant", "Dupont", "commercial")
    avant = journal.read_bytes()
    # Readable by all, writable by root alone.
    tmp_path.chmod(0o755)
    journal.chmod(0o644)
    sortie = subprocess.run(
        [sys.executable, "-c", REFUSER], cwd=tmp_path, capture_output=True, text=True, check=True
    )
    assert sortie.stdout == "Le fichier « journal.txt » ne peut pas être écrit : accès refusé.\n"
    assert journal.read_bytes() == avant
