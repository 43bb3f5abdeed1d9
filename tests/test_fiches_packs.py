"""The answer packs shipped with the application, and how a mode finds its own."""

import json
import os
import re
import subprocess
import sys

import pytest

import copilote

MODES_A_PACKS = {"commercial": "vente-", "entretien": "entretien-"}


def cartes(fichier):
    return [
        ligne
        for ligne in fichier.read_text(encoding="utf-8").splitlines()
        if ligne.startswith("### ")
    ]


@pytest.mark.parametrize("mode", list(MODES_A_PACKS))
def test_packs_livres(mode):
    packs = copilote.packs_du_mode(mode)
    assert len(packs) >= 2
    assert all(p.name.startswith(MODES_A_PACKS[mode]) for p in packs)
    assert packs == sorted(packs, key=lambda p: p.name.lower())
    questions = []
    for pack in packs:
        entrees = copilote.reponses_preparees(pack)
        # Every card gives one entry: none is split into lines, none left unfinished.
        assert len(entrees) == len(cartes(pack)) and 13 <= len(entrees) <= 17, pack.name
        titre = copilote.titre_pack(pack)
        assert titre and not titre.startswith(MODES_A_PACKS[mode])
        assert copilote.nom_document(pack) == titre
        for entree in entrees:
            for ligne in entree["reponse"].splitlines():
                assert not copilote.LIGNE_QUESTION.match(ligne), ligne
                assert not copilote.LIGNE_RUBRIQUE.match(ligne), ligne
            # Nothing about the user that a pack could not know: no figure, no blank to fill.
            assert not re.search(r"[\d\[\]]", entree["reponse"]), entree["reponse"]
            assert 2 <= len(entree["mots_cles"]) <= 5, entree["question"]
            assert entree["question"].endswith(("?", ".")), entree["question"]
        questions += [copilote.normaliser(e["question"]) for e in entrees]
    assert len(set(questions)) == len(questions)


def test_trames_d_entretien():
    # In an interview the card shows the keywords as the outline of the answer.
    for pack in copilote.packs_du_mode("entretien"):
        for entree in copilote.reponses_preparees(pack):
            trame = " → ".join(entree["mots_cles"])
            assert len(trame) <= 110, trame
            for mot in entree["mots_cles"]:
                assert mot[0].isupper() and len(mot.split()) <= 6, mot


SCRIPT = """
import json, sys
sys.frozen = True
sys._MEIPASS = sys.argv[1]
import copilote
modes = ["commercial", "entretien", "recrutement", "reunion", "inconnu"]
print(json.dumps({m: [p.name for p in copilote.packs_du_mode(m)] for m in modes}))
"""


def packs_dans(ressources, tmp_path):
    env = {**os.environ, "TAVELUNE_DONNEES": str(tmp_path / "donnees")}
    sortie = subprocess.run(
        [sys.executable, "-c", SCRIPT, str(ressources)], env=env, capture_output=True, text=True
    )
    assert sortie.returncode == 0, sortie.stderr
    return json.loads(sortie.stdout)


def test_packs_d_un_dossier(tmp_path):
    ressources = tmp_path / "ressources"
    dossier = ressources / "packs"
    dossier.mkdir(parents=True)
    for nom in ["vente-b.md", "vente-a.md", "entretien-x.md", "vente-notes.txt", "vente.md"]:
        (dossier / nom).write_text("### Q ?\nR\n", encoding="utf-8")
    for nom in ["vente-.md", "VENTE-C.MD", "entretienx.md"]:
        (dossier / nom).write_text("### Q ?\nR\n", encoding="utf-8")
    (dossier / "vente-dossier.md").mkdir()
    assert packs_dans(ressources, tmp_path) == {
        "commercial": ["vente-.md", "vente-a.md", "vente-b.md", "VENTE-C.MD"],
        "entretien": ["entretien-x.md"],
        "recrutement": [],
        "reunion": [],
        "inconnu": [],
    }
    # No packs folder, or a file in its place: no packs for any mode.
    vide = {m: [] for m in ["commercial", "entretien", "recrutement", "reunion", "inconnu"]}
    autres = tmp_path / "autres"
    autres.mkdir()
    assert packs_dans(autres, tmp_path) == vide
    (autres / "packs").write_text("", encoding="utf-8")
    assert packs_dans(autres, tmp_path) == vide
