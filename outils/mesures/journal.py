"""The exchange history: the summaries of a thousand journals, as the history list asks for them."""

import datetime
import json
import random
import tempfile
from pathlib import Path

from commun import Mesure, chronometrer

JOURNAUX = 1000
LIGNES = 300

PHRASES = [
    "Client : Bonjour, vous pouvez me rappeler le tarif pour douze postes ?",
    "Moi : Oui, c'est 39 euros par poste et par mois, avec un engagement d'un an.",
    "Client : Et est-ce que c'est compatible avec notre logiciel de caisse ?",
    "Déjà affichée : Combien coûte l'abonnement ?",
    "Fiche préparée « Combien coûte l'abonnement ? » (ressemblance 0.82) : L'abonnement "
    "coûte 39 € par poste et par mois. Engagement d'un an.",
    "Dans tes documents « Fiche technique.pdf » : Compatible avec les logiciels de caisse du "
    "marché via l'API ouverte.",
    "Suggestion : Oui, via notre API ouverte : la plupart des logiciels se connectent en une "
    "journée.\nJe peux vous envoyer la liste.   [premiers mots en 1.4 s]",
    "Note : envoyer la liste des caisses compatibles",
    "Ma question : délai de livraison du matériel",
    "Moi : Comptez une semaine pour le matériel.",
]


def ecrire_journaux(dossier: Path) -> list[Path]:
    hasard = random.Random(7)
    fichiers = []
    for n in range(JOURNAUX):
        debut = datetime.datetime(2026, 1, 5, 9) + datetime.timedelta(hours=7 * n)
        lignes = [f"=== Maison Verdier · {debut:%d/%m/%Y %H:%M:%S} · usage=commercial ==="]
        for i in range(LIGNES):
            heure = debut + datetime.timedelta(seconds=6 * i)
            lignes.append(f"[{heure:%H:%M:%S}] {hasard.choice(PHRASES)}")
        fichier = dossier / f"{debut:%Y-%m-%d_%H%M%S}.txt"
        fichier.write_text("\r\n".join(lignes) + "\r\n", encoding="utf-8", newline="")
        if n % 3 == 0:
            debrief = {"titre": "Appel", "note": 4, "a_faire": [{"texte": "Devis", "fait": False}]}
            fichier.with_name(f"{fichier.stem}-debrief.json").write_text(
                json.dumps(debrief), encoding="utf-8"
            )
        fichiers.append(fichier)
    return fichiers


def _resumes():
    import copilote

    with tempfile.TemporaryDirectory() as dossier:
        fichiers = ecrire_journaux(Path(dossier))

        def tous():
            for fichier in fichiers:
                copilote.resume_echange(fichier)

        return chronometrer(tous, "s", essais=5)


MESURES = [Mesure("resumes", "s", _resumes, 0.5)]
