"""The page state: what the page draws itself from, in one dictionary."""

import os
import time

import copilote
from doubles.pont import orchestre, pont  # noqa: F401  (fixtures)

CARTES = """# Réponses
### « Quel est le prix ? »
Trois cents euros.
### Et la livraison ?
Sous huit jours.
### Une carte à remplir
"""


def test_etat_complet(pont, tmp_path):
    savoir = tmp_path / "savoir"
    savoir.mkdir()
    (savoir / "Rapport.PDF").write_bytes(b"%PDF-1.4 pas vraiment")
    (savoir / "notes.Md").write_text(CARTES, encoding="utf-8")
    (savoir / "offre.docx").write_bytes(b"PK")
    (savoir / "prepa-client.md").write_text("# Préparation\n", encoding="utf-8")
    # A folder with a document's name cannot be read as one; a dangling link is gone.
    (savoir / "Cartes.md").mkdir()
    (savoir / "Cartes.md" / "dedans.md").write_text(CARTES, encoding="utf-8")
    (savoir / "parti.txt").symlink_to(savoir / "nulle-part.txt")
    date = time.mktime((2024, 3, 5, 12, 0, 0, 0, 0, -1))
    for fichier in savoir.iterdir():
        os.utime(fichier, (date, date), follow_symlinks=False)

    api = pont(
        mode="entretien", reglages={"cle_de_la_page": [1, {"a": None}]}, connaissances=savoir
    )
    etat = api.etat()

    assert list(etat) == [
        "titre", "interlocuteur", "reglages", "mode", "version", "avis", "systeme",
        "premiere_fois", "statistiques", "avis_integre", "mise_a_jour", "ia", "a_valider",
        "ecoute", "transcription", "documents",
    ]  # fmt: skip
    assert etat["reglages"] == api._c.reglages and etat["reglages"]["cle_de_la_page"] == [
        1,
        {"a": None},
    ]
    assert {k: v for k, v in etat.items() if k not in ("reglages", "documents")} == {
        "titre": "Entretien",
        "interlocuteur": "le recruteur",
        "mode": "entretien",
        "version": copilote.VERSION,
        "avis": copilote.LIEN_AVIS,
        "systeme": "windows",
        "premiere_fois": True,
        "statistiques": True,
        "avis_integre": False,
        "mise_a_jour": None,
        "ia": False,
        "a_valider": 0,
        "ecoute": "veille",
        # nothing loaded before the start
        "transcription": {
            cote: {"moteur": "Parakeet", "raison": None, "etat": "chargement"}
            for cote in ("lui", "moi")
        },
    }

    listes = [p.name for p in api._c.documents()]
    assert listes[0] == "prepa-client.md" and "parti.txt" in listes
    attendus = {
        "prepa-client.md": ("Préparation", "md", "md", 0),
        "Cartes.md": ("Cartes", "md", "md", 0),
        "notes.Md": ("Notes", "md", "md", 2),
        "offre.docx": (copilote.nom_document(savoir / "offre.docx"), "md", "docx", 0),
        "Rapport.PDF": ("Rapport", "pdf", "pdf", 0),
    }
    assert [d["fichier"] for d in etat["documents"]] == [n for n in listes if n != "parti.txt"]
    for entree in etat["documents"]:
        fichier = savoir / entree["fichier"]
        assert list(entree) == [
            "id", "nom", "fichier", "type", "extension", "taille", "modifie", "fiches",
        ]  # fmt: skip
        assert entree["id"] == listes.index(entree["fichier"])
        assert (entree["nom"], entree["type"], entree["extension"], entree["fiches"]) == (
            attendus[entree["fichier"]]
        )
        assert entree["modifie"] == "05/03/2024"
        if fichier.is_file():
            assert entree["taille"] == fichier.stat().st_size


def test_sans_document(pont, tmp_path):
    assert pont(connaissances=tmp_path).etat()["documents"] == []


def test_a_valider_compte_les_reponses_en_attente(pont, tmp_path):
    api = pont(connaissances=tmp_path)
    api._c.enregistrer_a_valider([{"id": "1", "question": "q", "reponse": "r", "date": "01/01"}])
    assert api.etat()["a_valider"] == 1
