"""Sounds the audio tests play through the sound server, made by sox."""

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
