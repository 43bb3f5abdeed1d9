"""The summary that stands for an exchange in the history."""

import datetime
import json
from pathlib import Path

import pytest

import copilote

FICHIERS = Path(__file__).parent / "fichiers" / "journal"
ENTETE = "=== Appel commercial · 14/03/2026 10:00:00 · usage=commercial ==="


def journal(dossier, identifiant, lignes, entete=ENTETE, fin="\n"):
    fichier = dossier / f"{identifiant}.txt"
    fichier.write_text(fin.join([entete, *lignes]) + fin, encoding="utf-8", newline="")
    return fichier


@pytest.mark.parametrize("fin", ["\n", "\r\n"], ids=repr)
def test_resume_d_un_appel(tmp_path, fin):
    texte = (FICHIERS / "commercial.txt").read_text(encoding="utf-8")
    fichier = tmp_path / "2026-03-14_100211.txt"
    fichier.write_bytes(texte.replace("\n", fin).encode())
    assert copilote.resume_echange(fichier) == {
        "id": "2026-03-14_100211",
        "jour": "2026-03-14",
        "jour_libelle": "Samedi 14 mars",
        "debut": "10:02",
        "fin": "10:06",
        "duree": 4,
        "mode": "Maison Verdier",
        "reponses": 3,
        "phrases": 16,
        "apercu": "Vous pouvez me dire combien coûte l'abonnement pour douze postes ?",
        "compte_rendu": False,
        "debrief": False,
        "titre": None,
        "note": None,
        "humeur": None,
        "a_faire_restants": 0,
    }


@pytest.mark.parametrize(
    ("identifiant", "heures", "fin", "duree"),
    [
        ("2026-03-14_100000", ["10:02:30"], "10:02", 2),  # 2.5 minutes: a half goes to even
        ("2026-03-14_100000", ["10:03:30"], "10:03", 4),
        ("2026-03-14_100000", ["10:00:10", "10:01:30"], "10:01", 2),
        ("2026-03-14_1000", ["10:00:59"], "10:00", 1),
        ("2026-03-14_100000", ["10:00:00"], "10:00", 0),
        # Each time is the one nearest the time before it: only a step of more than twelve
        # hours, either way, passes midnight.
        ("2026-03-14_235000", ["23:55:00", "00:20:00"], "00:20", 30),
        ("2026-03-14_235958", ["00:00:03", "00:30:00"], "00:30", 30),
        ("2026-03-14_220000", ["22:30:00", "01:00:00", "02:00:00"], "02:00", 240),
        ("2026-03-14_235800", ["23:58:00", "00:03:00"], "00:03", 5),
        # An AI answer's line comes after later ones: the end is the latest time, not the last.
        ("2026-03-14_161733", ["16:17:33", "16:17:35", "16:17:34", "16:21:38"], "16:21", 4),
        ("2026-03-14_235900", ["23:59:54", "00:00:10", "23:59:55"], "00:00", 1),
        ("2026-03-14_100000", ["10:00:00", "10:05:00", "10:04:00"], "10:05", 5),
        # The exchange opened, then the application stayed idle: the first line comes after
        # the start however late it is.
        ("2026-03-14_080000", ["20:30:00"], "20:30", 750),
        ("2026-03-14_080000", ["21:00:00", "21:10:00"], "21:10", 790),
        # A journal named a second after its first line.
        ("2026-03-14_100001", ["10:00:00", "10:02:00"], "10:02", 2),
        ("2026-03-14_100001", ["10:00:00"], "10:00", 0),
        # A time no clock shows counts for nothing.
        ("2026-03-14_100000", ["10:05:00", "99:99:99"], "10:05", 5),
    ],
)
def test_duree(tmp_path, identifiant, heures, fin, duree):
    fichier = journal(tmp_path, identifiant, [f"[{h}] Client : Bonjour" for h in heures])
    resume = copilote.resume_echange(fichier)
    assert (resume["fin"], resume["duree"]) == (fin, duree)


def test_journal_vide(tmp_path):
    fichier = tmp_path / "2026-03-14_1005.txt"
    fichier.write_bytes(b"")
    resume = copilote.resume_echange(fichier)
    assert resume["debut"] == resume["fin"] == "10:05"
    assert (resume["mode"], resume["phrases"], resume["reponses"], resume["duree"]) == ("", 0, 0, 0)
    assert resume["apercu"] == "Aucune phrase captée"


@pytest.mark.parametrize("ecart", [0, 1, 3, -2])
def test_libelle_du_jour(tmp_path, ecart):
    jour = datetime.date.today() - datetime.timedelta(days=ecart)
    fichier = journal(tmp_path, f"{jour:%Y-%m-%d}_101500", [])
    nom = f"{copilote.JOURS[jour.weekday()]} {jour.day} {copilote.MOIS[jour.month - 1]}"
    attendu = {0: f"Aujourd'hui · {nom}", 1: f"Hier · {nom}"}.get(ecart, nom.capitalize())
    resume = copilote.resume_echange(fichier)
    assert (resume["jour"], resume["debut"], resume["jour_libelle"]) == (
        f"{jour:%Y-%m-%d}",
        "10:15",
        attendu,
    )


@pytest.mark.parametrize(
    ("lignes", "apercu"),
    [
        (
            ["Client : Bonjour", "Moi : Oui ?", "Client : Vous livrez à Lyon ?"],
            "Vous livrez à Lyon ?",
        ),
        (["Client : Bonjour", "Client : D'accord"], "Bonjour"),
        (["Moi : Bonjour ?", "Suggestion : Et vous ?"], "Aucune phrase captée"),
        (["Client :", "Client : Oui"], ""),
        # Reminders and grid lines are no one's speech.
        (
            [
                "Client : Bonjour",
                "Déjà affichée : Livraison ?",
                "Grille « Pourquoi nous ? » posée",
                "Client : Et le prix ?",
            ],
            "Et le prix ?",
        ),
        (
            ["Déjà affichée : Livraison ?", "Grille « Pourquoi nous ? » posée"],
            "Aucune phrase captée",
        ),
    ],
)
def test_apercu(tmp_path, lignes, apercu):
    fichier = journal(
        tmp_path, "2026-03-14_100000", [f"[10:00:0{i}] {ligne}" for i, ligne in enumerate(lignes)]
    )
    assert copilote.resume_echange(fichier)["apercu"] == apercu


def test_reponses_comptees(tmp_path):
    lignes = [
        "Client : Combien ?",
        "Fiche préparée « Prix » (ressemblance 0.9) : 40 €",
        "Dans tes documents « Tarifs.pdf » : 40 €",
        "Suggestion : 40 €",
        "Complément : par mois",
        "À demander : le volume",
        "Ma question : prix annuel",
        "Note : rappeler",
        "Recette « Relance » : Bonjour",
    ]
    fichier = journal(
        tmp_path, "2026-03-14_100000", [f"[10:00:0{i}] {ligne}" for i, ligne in enumerate(lignes)]
    )
    resume = copilote.resume_echange(fichier)
    assert (resume["reponses"], resume["phrases"]) == (4, 9)


@pytest.mark.parametrize(
    ("debrief", "champs"),
    [
        (
            {
                "titre": "Appel Verdier",
                "note": 4,
                "humeur": "positive",
                "a_faire": [
                    {"texte": "Devis", "fait": True},
                    {"texte": "Relancer"},
                    {"texte": "Liste", "fait": False},
                ],
            },
            (True, "Appel Verdier", 4, "positive", 2),
        ),
        ({"titre": "Sans liste"}, (True, "Sans liste", None, None, 0)),
        ({"a_faire": "à faire", "note": None}, (True, None, None, None, 0)),
        ({}, (False, None, None, None, 0)),
        (["titre"], (False, None, None, None, 0)),
        ('{"titre": ', (False, None, None, None, 0)),
    ],
)
def test_resume_et_son_debrief(tmp_path, debrief, champs):
    fichier = journal(tmp_path, "2026-03-14_100000", ["[10:00:00] Client : Bonjour"])
    texte = debrief if isinstance(debrief, str) else json.dumps(debrief)
    copilote.fichier_debrief(fichier).write_text(texte, encoding="utf-8")
    resume = copilote.resume_echange(fichier)
    cles = ("debrief", "titre", "note", "humeur", "a_faire_restants")
    assert tuple(resume[c] for c in cles) == champs


def test_compte_rendu_et_simulation(tmp_path):
    entete = "=== Simulation · Entretien · 10/03/2026 18:30:00 · usage=entretien ==="
    fichier = journal(tmp_path, "2026-03-10_183000", ["[18:30:00] Recruteur : Bonjour"], entete)
    assert copilote.resume_echange(fichier)["mode"] == "Simulation"
    assert not copilote.resume_echange(fichier)["compte_rendu"]
    (tmp_path / "2026-03-10_183000-compte-rendu.md").write_text("# Compte rendu", encoding="utf-8")
    assert copilote.resume_echange(fichier)["compte_rendu"]


@pytest.mark.parametrize(
    "nom",
    [
        "notes",
        "2026-13-01_1200",
        "2026-02-30_1200",
        "2026-01-01_2500",
        "2026-01-01_1260",
        "0000-01-01_1200",
    ],
)
def test_nom_qui_n_est_pas_un_echange(tmp_path, nom):
    fichier = tmp_path / f"{nom}.txt"
    fichier.write_text(ENTETE + "\n", encoding="utf-8")
    assert copilote.resume_echange(fichier) is None


def test_journal_absent(tmp_path):
    # the host's own error for a file that is not there, for a caller that lets it go
    for lire in (copilote.resume_echange, copilote.lire_journal, copilote.debrief_local):
        with pytest.raises(FileNotFoundError):
            lire(tmp_path / "2026-03-14_100000.txt")
