"""Sounds the audio tests play through the sound server, made by sox."""

import json
import os
import subprocess
from pathlib import Path


def la_440(dossier: Path) -> Path:
    """`dossier`/la.wav: 1.5 s of a 440 Hz sine at half volume, 48 kHz, one channel."""
    son = dossier / "la.wav"
    subprocess.run(
        [
            "sox",
            "-n",
            "-r",
            "48000",
            "-c",
            "1",
            str(son),
            "synth",
            "1.5",
            "sine",
            "440",
            "vol",
            "0.5",
        ],
        check=True,
    )
    return son


def _pactl(*liste):
    sortie = subprocess.run(
        ["pactl", "-f", "json", "list", *liste], check=True, capture_output=True, text=True
    )
    return json.loads(sortie.stdout)


def enregistrements(source, pid=None):
    """The recording streams that process `pid` (this one by default) has open on the sound
    server's source named `source`."""
    pid = str(os.getpid() if pid is None else pid)
    index = {s["index"] for s in _pactl("sources") if s["name"] == source}
    return [
        s
        for s in _pactl("source-outputs")
        if s["source"] in index and s["properties"].get("application.process.id") == pid
    ]
