"""Human French for the speech tests: Debian's telephone prompts (one speaker, 8 kHz) with
their transcripts, taken in file-name order and resampled to 16 kHz by sox."""

import gzip
import re
import subprocess
from pathlib import Path

import numpy as np

SONS = Path("/usr/share/asterisk/sounds/fr")
TEXTES = Path("/usr/share/doc/asterisk-core-sounds-fr/core-sounds-fr.txt.gz")


def _textes():
    textes = {}
    for ligne in gzip.decompress(TEXTES.read_bytes()).decode("utf-8").splitlines():
        nom, deux_points, texte = ligne.partition(":")
        if deux_points:
            textes[nom.strip()] = texte.strip()
    return textes


def invites(nombre, mots_min=6):
    """(file, transcript) of the first `nombre` prompts of at least `mots_min` words."""
    textes = {nom: texte for nom, texte in _textes().items() if len(texte.split()) >= mots_min}
    choisis = [
        (SONS / f"{nom}.wav", textes[nom])
        for nom in sorted(textes)
        if (SONS / f"{nom}.wav").is_file()
    ]
    assert len(choisis) >= nombre, "invites françaises introuvables"
    return choisis[:nombre]


def par_nom(noms):
    """(file, transcript) of the prompts of these names, in that order."""
    textes = _textes()
    choisis = [(SONS / f"{nom}.wav", textes.get(nom)) for nom in noms]
    assert all(t and f.is_file() for f, t in choisis), "invites françaises introuvables"
    return choisis


def echantillons(fichier, taux=16000):
    brut = subprocess.run(
        [
            "sox",
            str(fichier),
            "-t",
            "raw",
            "-r",
            str(taux),
            "-e",
            "float",
            "-b",
            "32",
            "-c",
            "1",
            "-",
        ],
        check=True,
        capture_output=True,
    ).stdout
    return np.frombuffer(brut, np.float32).copy()


def mots(texte):
    """Words lower-cased; punctuation, apostrophes and hyphens taken as spaces."""
    return re.sub(r"[\W_]+", " ", texte.lower()).split()


def distance_de_mots(ref, hyp):
    """Edit distance between two lists of words."""
    precedente = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        courante = [i]
        for j, h in enumerate(hyp, 1):
            courante.append(
                min(precedente[j] + 1, courante[j - 1] + 1, precedente[j - 1] + (r != h))
            )
        precedente = courante
    return precedente[-1]


def erreurs_de_mots(reference, hypothese):
    """Word error rate of `hypothese` against `reference` (edit distance over words)."""
    ref, hyp = mots(reference), mots(hypothese)
    return distance_de_mots(ref, hyp) / max(len(ref), 1)
