"""Before the window opens, ./lancer builds the recogniser that the settings and the command line
ask for, saying how far its download is, or says in French that it cannot be had. The model site
is a double on the loopback interface, which serves the set-up's own copy of Whisper tiny."""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

from doubles.hub import SiteDeModeles

RACINE = Path(__file__).resolve().parents[1]
ORIGINAL = next(
    (Path(os.environ["TAVELUNE_MODELES"]) / "models--openai--whisper-tiny" / "snapshots").iterdir()
)


def environnement(tmp_path, site, reglages=None, modeles=None):
    donnees = tmp_path / "donnees"
    donnees.mkdir(exist_ok=True)
    if reglages is not None:
        (donnees / "reglages.json").write_text(json.dumps(reglages), encoding="utf-8")
    env = {k: v for k, v in os.environ.items() if k != "HF_HUB_OFFLINE"}
    env.update(HF_ENDPOINT=site.url, TAVELUNE_DONNEES=str(donnees))
    if modeles is not None:
        env.update(HF_HUB_CACHE=str(modeles), FASTEMBED_CACHE_PATH=str(modeles))
    return env


def modele_du_lancement(env, dossier, *options):
    return subprocess.run(
        [sys.executable, RACINE / "outils" / "modeles.py", dossier, "--lancement", *options],
        env=env,
        capture_output=True,
        text=True,
        timeout=600,
    )


def test_le_whisper_demande_est_construit_avec_son_progres(tmp_path):
    dossier = tmp_path / "modeles"
    # Slow enough that the download is seen going: some 150 MB at 30 MB a second.
    with SiteDeModeles({"openai/whisper-medium": ORIGINAL}, debit=30) as site:
        env = environnement(tmp_path, site, {"transcription": "whisper"}, dossier)
        fait = modele_du_lancement(env, dossier, "--mode", "entretien", "--whisper", "medium")
    assert fait.returncode == 0, fait.stderr
    lignes = fait.stderr.splitlines()
    assert (
        lignes[0]
        == "Construction du modèle Whisper « medium » demandé (téléchargement puis conversion)…"
    )
    progres = [
        int(ligne.split(" : ")[1].split(" ")[0])
        for ligne in lignes
        if ligne.startswith("Téléchargement de openai/whisper-medium : ")
    ]
    assert len(progres) >= 2 and progres == sorted(progres) and progres[0] > 5, fait.stderr
    assert all(ligne.endswith(" Mo reçus…") for ligne in lignes[1:]), fait.stderr
    # The library now finds it by name, without the site.
    charge = subprocess.run(
        [
            sys.executable,
            "-c",
            "from faster_whisper import WhisperModel; WhisperModel('medium', device='cpu', compute_type='int8')",
        ],
        env={**env, "HF_HUB_OFFLINE": "1", "HF_ENDPOINT": "http://127.0.0.1:9"},
        capture_output=True,
        text=True,
        timeout=120,
    )
    assert charge.returncode == 0, charge.stderr
    # In place: the next start asks the site nothing.
    with SiteDeModeles(refus=500) as site:
        env = environnement(tmp_path, site, modeles=dossier)
        fait = modele_du_lancement(env, dossier, "--whisper", "medium")
        assert (fait.returncode, fait.stderr, site.demandes) == (0, "", [])


@pytest.mark.parametrize(
    "reglages, options, refus, code, message",
    [
        (
            {"transcription": "whisper"},
            ["--whisper", "medium"],
            404,
            1,
            "Le modèle Whisper « medium » ne peut pas être téléchargé : le site des modèles ne le"
            " connaît pas, erreur 404. Tavelune ne pourrait rien transcrire : relance sans"
            " --whisper, ou avec --whisper small.",
        ),
        (
            None,  # no settings yet: Parakeet, which this site refuses as the real one does here
            ["--whisper", "medium"],
            403,
            0,
            "La transcription rapide (Parakeet) ne peut pas être téléchargée : le site des modèles"
            " le refuse, erreur 403. Whisper (small) prendra le relais.",
        ),
        (
            {"transcription": "whisper"},
            ["--whisper", "enorme"],
            404,
            2,
            "Modèle Whisper inconnu : « enorme ». Connus : tiny, base, small, medium.",
        ),
    ],
)
def test_un_modele_hors_d_atteinte_est_dit_en_francais(
    tmp_path, reglages, options, refus, code, message
):
    dossier = tmp_path / "modeles"
    with SiteDeModeles(refus=refus) as site:
        fait = modele_du_lancement(
            environnement(tmp_path, site, reglages, dossier), dossier, *options
        )
    assert (fait.returncode, fait.stderr.splitlines()[-1]) == (code, message)
    assert not (dossier / "models--Systran--faster-whisper-medium").exists()


def test_lancer_le_dit_avant_d_ouvrir_la_fenetre(tmp_path):
    with SiteDeModeles(refus=404) as site:
        env = environnement(tmp_path, site, {"transcription": "whisper"})
        fait = subprocess.run(
            [RACINE / "lancer", "--whisper", "medium"],
            env=env,
            capture_output=True,
            text=True,
            timeout=600,
        )
    assert fait.returncode == 1
    assert fait.stderr.splitlines()[-1].startswith(
        "Le modèle Whisper « medium » ne peut pas être téléchargé : "
    )
    assert any("whisper-medium" in d for d in site.demandes)
    assert not (tmp_path / "donnees" / "appels").exists()  # the application never started
