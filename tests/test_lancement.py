"""Before the window opens, ./lancer builds the recogniser that the settings and the command line
ask for, saying how far its download is, or says in French that it cannot be had. The model site
is a double on the loopback interface, which serves the set-up's own copy of Whisper tiny."""

import errno
import json
import os
import subprocess
import sys
import time
from pathlib import Path

import httpx
import pytest
from huggingface_hub.errors import LocalEntryNotFoundError

from doubles.attente import attendre
from doubles.hub import SiteDeModeles, cache_sans_parakeet, preparation
from doubles.lanceur import nos_lignes, traces_du_journal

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


CONSTRUCTION = "Construction du modèle Whisper « medium » demandé (téléchargement puis conversion)…"


@pytest.mark.parametrize(
    "reglages, options, site, code, lignes",
    [
        (
            {"transcription": "whisper"},
            ["--whisper", "medium"],
            {"refus": 404},
            1,
            [
                CONSTRUCTION,
                "Le modèle Whisper « medium » ne peut pas être téléchargé : le site des modèles"
                " ne le connaît pas, erreur 404. Tavelune ne pourrait rien transcrire : relance"
                " sans --whisper, ou avec --whisper small.",
            ],
        ),
        (
            {"transcription": "whisper"},
            ["--whisper", "medium"],
            {"depots": {"openai/whisper-medium": ORIGINAL}, "coupure": True},
            1,
            [
                CONSTRUCTION,
                "Le modèle Whisper « medium » ne peut pas être téléchargé : la connexion au site"
                " des modèles a été coupée. Tavelune ne pourrait rien transcrire : relance sans"
                " --whisper, ou avec --whisper small.",
            ],
        ),
        (
            None,  # no settings yet: Parakeet, which this site refuses
            ["--whisper", "medium"],
            {"refus": 403},
            0,
            [
                "La transcription rapide (Parakeet) ne peut pas être téléchargée : le site des"
                " modèles le refuse, erreur 403. Whisper (small) prendra le relais (détail dans"
                " {journal})."
            ],
        ),
        (
            {"transcription": "whisper"},
            ["--whisper", "enorme"],
            {"refus": 404},
            2,
            ["Modèle Whisper inconnu : « enorme ». Connus : tiny, base, small, medium."],
        ),
    ],
)
def test_un_modele_hors_d_atteinte_est_dit_en_francais(
    tmp_path, reglages, options, site, code, lignes
):
    dossier = tmp_path / "modeles"
    journal = tmp_path / "donnees" / "erreurs.log"
    with SiteDeModeles(**site) as double:
        fait = modele_du_lancement(
            environnement(tmp_path, double, reglages, dossier), dossier, *options
        )
    attendu = [ligne.format(journal=journal) for ligne in lignes]
    dites = [ligne for ligne in fait.stderr.splitlines() if not ligne.endswith(" Mo reçus…")]
    assert (fait.returncode, dites) == (code, attendu)
    # What the start-up script hears: a refusal that it must not let the application repeat.
    assert fait.stdout == ("parakeet\n" if "Parakeet" in lignes[0] else "")
    assert not (dossier / "models--Systran--faster-whisper-medium").exists()
    if code != 2:  # the download's own trace, for whoever helps the user
        assert "Traceback" in journal.read_text(encoding="utf-8")


@pytest.mark.parametrize("options", [["--help"], ["-h"], ["--whisper"], ["--inconnue"]])
def test_une_ligne_de_commande_que_l_application_repond_elle_meme(tmp_path, options):
    # Help, or a line that the application's parser refuses: left to it, without the site.
    with SiteDeModeles(refus=403) as site:
        env = environnement(tmp_path, site)
        fait = modele_du_lancement(env, tmp_path / "modeles", *options)
    assert (fait.returncode, fait.stdout, fait.stderr, site.demandes) == (0, "", "", [])


def test_parakeet_est_seulement_telecharge(tmp_path):
    # Files that no recogniser could load: the set-up fetches them and loads nothing.
    depot = tmp_path / "parakeet"
    depot.mkdir()
    for nom in [
        "config.json",
        "vocab.txt",
        "encoder-model.int8.onnx",
        "decoder_joint-model.int8.onnx",
    ]:
        (depot / nom).write_text("{}" if nom.endswith(".json") else "pas un modèle")
    dossier = tmp_path / "modeles"
    with SiteDeModeles({"istupakov/parakeet-tdt-0.6b-v3-onnx": depot}) as site:
        fait = modele_du_lancement(environnement(tmp_path, site, modeles=dossier), dossier)
    assert (fait.returncode, fait.stdout, fait.stderr) == (0, "", "")
    assert list(dossier.glob("models--istupakov--parakeet-tdt-0.6b-v3-onnx/snapshots/*/vocab.txt"))
    # In place: the next start finds them without the site.
    with SiteDeModeles(refus=500) as site:
        fait = modele_du_lancement(environnement(tmp_path, site, modeles=dossier), dossier)
        assert (fait.returncode, fait.stderr, site.demandes) == (0, "", [])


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


def test_un_parakeet_refuse_est_dit_une_fois_par_lancement(tmp_path):
    # The start-up tells the refusal with its cause; the application, whose two sides meet it
    # again, records it in erreurs.log and tells nothing more.
    modeles = cache_sans_parakeet(tmp_path)
    execution = tmp_path / "run"
    execution.mkdir(mode=0o700)
    journal = tmp_path / "donnees" / "erreurs.log"
    with SiteDeModeles(refus=403) as site:
        env = environnement(tmp_path, site)
        env.update(TAVELUNE_MODELES=str(modeles), XDG_RUNTIME_DIR=str(execution))
        lancee = subprocess.Popen(
            [RACINE / "lancer"],
            env=env,
            stderr=subprocess.PIPE,
            stdout=subprocess.DEVNULL,
            text=True,
        )
        try:
            # The start-up's trace, then each side's own.
            attendre(lambda: len(traces_du_journal(tmp_path)) == 3, delai=300)
            time.sleep(1)
        finally:
            lancee.terminate()
            sortie = lancee.communicate(timeout=60)[1]
    assert nos_lignes(sortie) == [
        "La transcription rapide (Parakeet) ne peut pas être téléchargée : le site des modèles le"
        f" refuse, erreur 403. Whisper (small) prendra le relais (détail dans {journal})."
    ]
    assert sum("parakeet" in d for d in site.demandes) >= 1


def _chainee(erreur, cause):
    erreur.__cause__ = cause
    return erreur


def _http(statut):
    erreur = RuntimeError("HTTP")
    erreur.response = type("Reponse", (), {"status_code": statut})()
    return erreur


@pytest.mark.parametrize(
    "erreur, dite",
    [
        (
            _chainee(RuntimeError("wrapper"), _http(403)),
            "le site des modèles le refuse, erreur 403",
        ),
        (
            _chainee(FileNotFoundError("not cached"), httpx.ConnectError("refused")),
            "le site des modèles ne répond pas",
        ),
        (httpx.RemoteProtocolError("peer closed"), "la connexion au site des modèles a été coupée"),
        (LocalEntryNotFoundError("offline, not cached"), "le site des modèles ne répond pas"),
        # Causes on this machine, which no site could mend.
        (
            ImportError("No module", name="onnx_asr"),
            "la bibliothèque onnx_asr manque : relance l'installation",
        ),
        (OSError(errno.ENOSPC, "No space left on device"), "le disque est plein"),
        (
            PermissionError(errno.EACCES, "denied"),
            "le dossier des modèles n'est pas accessible en écriture",
        ),
        (ValueError("Expecting value: line 1"), "un fichier du modèle est illisible"),
        (KeyError("x"), "erreur imprévue (KeyError)"),
    ],
)
def test_la_cause_d_un_echec(erreur, dite):
    assert preparation().cause(erreur) == dite
