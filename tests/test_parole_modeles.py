"""The process-wide speech models and the progress of a first download.

`parakeet_partage` runs the real `onnx_asr` with the stand-in model that the set-up fetched
(the Parakeet model itself cannot be had here); the packaged road, whose download lands in the
data folder, runs against a scripted `onnx_asr` that downloads as slowly as a real one.
"""

import itertools
import sys
import threading
import time
import types
from pathlib import Path

import numpy as np
import pytest

import copilote
from doubles.invites import echantillons, erreurs_de_mots, invites

noms_uniques = (f"faux-modele-{n}" for n in itertools.count())
MESSAGE = "Chargement de la transcription…"


@pytest.fixture
def whisper_compte(monkeypatch):
    """A `faster_whisper` whose model takes its time to build and counts its builds."""
    crees = []

    class WhisperModel:
        def __init__(self, nom, **options):
            time.sleep(0.2)
            crees.append((nom, options))

    module = types.ModuleType("faster_whisper")
    module.WhisperModel = WhisperModel
    monkeypatch.setitem(sys.modules, "faster_whisper", module)
    return crees


@pytest.fixture
def emballe(monkeypatch, tmp_path):
    monkeypatch.setattr(copilote, "EMBALLE", True)
    monkeypatch.setattr(copilote, "DONNEES", tmp_path)
    return tmp_path / "modeles"


def test_whisper_partage_une_fois_par_nom(whisper_compte):
    nom, autre = next(noms_uniques), next(noms_uniques)
    recus = []
    fils = [
        threading.Thread(target=lambda: recus.append(copilote.whisper_partage(nom)))
        for _ in range(2)
    ]
    for fil in fils:
        fil.start()
    for fil in fils:
        fil.join()
    assert recus[0] is recus[1] and [n for n, _ in whisper_compte] == [nom]
    assert copilote.whisper_partage(autre) is not recus[0]
    assert copilote.whisper_partage(nom) is recus[0]
    assert [n for n, _ in whisper_compte] == [nom, autre]
    assert whisper_compte[0][1]["download_root"] is None


def test_whisper_emballe_telecharge_dans_les_donnees(whisper_compte, emballe):
    copilote.whisper_partage(next(noms_uniques))
    assert whisper_compte[-1][1]["download_root"] == str(emballe)


def test_echec_de_chargement_rien_de_garde(monkeypatch):
    essais = []

    class WhisperModel:
        def __init__(self, nom, **options):
            essais.append(nom)
            if len(essais) == 1:
                raise OSError("téléchargement coupé")

    module = types.ModuleType("faster_whisper")
    module.WhisperModel = WhisperModel
    monkeypatch.setitem(sys.modules, "faster_whisper", module)
    nom = next(noms_uniques)
    with pytest.raises(OSError, match="téléchargement coupé"):
        copilote.whisper_partage(nom)
    modele = copilote.whisper_partage(nom)
    assert copilote.whisper_partage(nom) is modele and essais == [nom, nom]


def test_sans_emballage_le_message_seul():
    statuts = []
    resultat = object()
    assert (
        copilote.avec_suivi_telechargement(lambda: resultat, statuts.append, "Chargement…")
        is resultat
    )
    assert statuts == ["Chargement…"]
    erreur = ValueError("chargeur en panne")

    def en_panne():
        raise erreur

    with pytest.raises(ValueError) as attrape:
        copilote.avec_suivi_telechargement(en_panne, statuts.append, "Encore…")
    assert attrape.value is erreur and statuts == ["Chargement…", "Encore…"]


def ecrire_lentement(dossier, megaoctets, duree):
    def charger():
        dossier.mkdir(parents=True, exist_ok=True)
        for n in range(10):
            (dossier / f"morceau-{n}").write_bytes(b"\0" * (megaoctets * 100_000))
            time.sleep(duree / 10)
        return "chargé"

    return charger


@pytest.mark.parametrize(
    ("deja", "megaoctets", "progres"),
    [(False, 14, True), (True, 14, True), (False, 4, False)],
)
def test_emballe_progres_du_dossier(emballe, deja, megaoctets, progres):
    if deja:  # what an earlier model left there is not counted again
        (emballe / "ancien").mkdir(parents=True)
        (emballe / "ancien" / "poids").write_bytes(b"\0" * 9_000_000)
    statuts = []
    charger = ecrire_lentement(emballe / "nouveau", megaoctets, 2.6)
    resultat = copilote.avec_suivi_telechargement(
        charger, statuts.append, "Chargement…", "de test", 99
    )
    assert resultat == "chargé" and statuts[0] == "Chargement…"
    suite = statuts[1:]
    if not progres:
        assert suite == []
        return
    assert suite, statuts
    for texte in suite:
        assert texte.startswith("Premier usage : téléchargement du modèle de test, ")
        assert texte.endswith(" Mo sur environ 99…")
        assert 5 < int(texte.split(", ")[1].split(" ")[0]) <= megaoctets


# --- Parakeet's road ------------------------------------------------------------------------


@pytest.fixture
def stand_in(monkeypatch):
    monkeypatch.setattr(copilote, "PARAKEET", "onnx-community/whisper-base")
    monkeypatch.setattr(copilote, "QUANTIFICATION_PARAKEET", "quantized")


def test_parakeet_partage_par_onnx_asr(stand_in):
    modele = copilote.parakeet_partage()
    assert copilote.parakeet_partage() is modele
    assert type(modele).__module__.startswith("onnx_asr")
    assert isinstance(modele.recognize(np.zeros(16000, np.float32), sample_rate=16000), str)


def test_un_parakeet_refuse_n_est_pas_garde(monkeypatch):
    # A Parakeet that neither the cache nor any site holds: refused wherever this runs.
    monkeypatch.setattr(copilote, "PARAKEET", "istupakov/parakeet-absent-onnx")
    for _ in range(2):  # nothing is stored: the second request tries again
        with pytest.raises(Exception) as refus:
            copilote.parakeet_partage()
        assert type(refus.value).__name__ in ("LocalEntryNotFoundError", "RepositoryNotFoundError")


class FauxOnnx:
    """`onnx_asr` and `onnxruntime` as the loader sees them: like the real library, an existing
    folder is taken for a complete model; a missing one is downloaded, slowly."""

    def __init__(self, dossier):
        self.appels = []
        faux = self

        class ModelFileNotFoundError(Exception):
            pass

        class SessionOptions:
            intra_op_num_threads = 0

        def load_model(nom, chemin=None, *, quantization=None, sess_options=None):
            faux.appels.append((nom, chemin, quantization, sess_options.intra_op_num_threads))
            chemin = Path(chemin)
            if chemin.exists():
                if not (chemin / "model.onnx").is_file():
                    raise ModelFileNotFoundError(f"model.onnx absent de {chemin}")
                return "modèle"
            chemin.mkdir(parents=True)
            for n in range(8):
                (chemin / f"part-{n}").write_bytes(b"\0" * 2_000_000)
                time.sleep(0.3)
            (chemin / "model.onnx").write_bytes(b"onnx")
            return "modèle"

        self.onnx_asr = types.ModuleType("onnx_asr")
        self.onnx_asr.load_model = load_model
        self.onnxruntime = types.ModuleType("onnxruntime")
        self.onnxruntime.SessionOptions = SessionOptions


def test_parakeet_emballe_reprend_un_telechargement_interrompu(monkeypatch, emballe):
    monkeypatch.setattr(copilote, "PARAKEET", next(noms_uniques))
    faux = FauxOnnx(emballe)
    monkeypatch.setitem(sys.modules, "onnx_asr", faux.onnx_asr)
    monkeypatch.setitem(sys.modules, "onnxruntime", faux.onnxruntime)
    dossier = emballe / "parakeet-tdt-0.6b-v3-int8"
    dossier.mkdir(parents=True)
    (dossier / "config.json").write_text("{}")  # what an interrupted download left
    statuts = []
    modele = copilote.avec_suivi_telechargement(
        copilote.parakeet_partage, statuts.append, MESSAGE, total=640
    )
    assert modele == "modèle"
    assert [a[1:] for a in faux.appels] == [(str(dossier), "int8", 4)] * 2
    assert not (dossier / "config.json").exists() and (dossier / "model.onnx").is_file()
    assert statuts[0] == MESSAGE and len(statuts) > 1
    assert all(
        s.startswith("Premier usage : téléchargement du modèle de la transcription, ")
        for s in statuts[1:]
    )
    assert statuts[-1].endswith(" Mo sur environ 640…")
    assert copilote.parakeet_partage() == "modèle" and len(faux.appels) == 2


def test_parakeet_par_le_travailleur(stand_in):
    statuts, textes = [], []
    travail = copilote.Transcription("parakeet", textes.append, None, statuts.append)
    travail.start()
    fin = time.monotonic() + 60
    while statuts[-1:] != ["Transcription prête"]:
        assert time.monotonic() < fin and len(statuts) < 3, statuts
        time.sleep(0.01)
    assert statuts == [MESSAGE, "Transcription prête"] and travail.modele == "parakeet"
    ((fichier, attendu),) = invites(1)
    # on this road a text made of the prompt's words is no echo
    travail.vocabulaire = attendu
    texte = travail._transcrire(echantillons(fichier))
    assert erreurs_de_mots(attendu, texte) <= 0.5, (texte, attendu)
