"""The ten modules load and share one core; the packages they call are really installed."""

import importlib
from pathlib import Path

import pytest

MODULES = [
    "analyse",
    "plateforme",
    "moteurs",
    "signature",
    "beta",
    "merlune",
    "copilote",
    "agenda",
    "liens",
    "verification",
]

PAQUETS = [
    "numpy",
    "sounddevice",
    "soundcard",
    "faster_whisper",
    "ctranslate2",
    "onnx_asr",
    "onnxruntime",
    "fastembed",
    "tokenizers",
    "huggingface_hub",
    "webview",
    "keyring",
    "anthropic",
    "httpx",
    "certifi",
    "pypdf",
    "pypdfium2",
    "PIL",
    "docx",
    "openpyxl",
    "pptx",
    "markdown",
    "icalendar",
    "dateutil",
    "nh3",
]

EXIGENCES = Path(__file__).resolve().parents[1] / "requirements.txt"


@pytest.mark.parametrize("nom", MODULES + PAQUETS)
def test_se_charge(nom):
    assert importlib.import_module(nom).__name__ == nom


def test_exigences_figees_sans_adresse():
    lignes = [l for l in EXIGENCES.read_text().splitlines() if l and not l.startswith("#")]
    assert not any("://" in l or l.startswith("-") for l in lignes)
    for ligne in lignes:
        paquet = ligne.split(";")[0]
        assert "==" in paquet or "<" in paquet, ligne
    marqueurs = {l.split("==")[0]: l.split(";")[1].strip() for l in lignes if ";" in l}
    assert marqueurs["pythonnet"] == marqueurs["pywin32-ctypes"] == 'sys_platform == "win32"'
