"""A stand-in for `fastembed` whose vectors are scripted, so that cosines are known exactly.

    plongeur = Plongeur({"quel prix": axe(0), "Prix ?": melange(0, 0.75)})
    monkeypatch.setitem(sys.modules, "fastembed", plongeur.module)

Each text maps to a vector; any other text gets `autre`, by default the zero vector, which
stays zero once normalised: its cosine with everything is 0. The vectors are given unnormalised
on purpose, as the real model gives them. `appels` lists every `embed` call's texts.
"""

from __future__ import annotations

import math
import threading
import types

DIMENSION = 16


def axe(i: int, longueur: float = 3.0) -> list[float]:
    """A vector along axis `i`, of length `longueur` (the matcher normalises it)."""
    v = [0.0] * DIMENSION
    v[i] = longueur
    return v


# Dyadic unit vectors whose first component is exactly the wanted cosine with axis 0.
EXACTS = {
    0.125: [0.125, 0.875, 0.375, 0.25, 0.125],
    0.5: [0.5, 0.5, 0.5, 0.5],
    0.75: [0.75, 0.5, 0.25, 0.25, 0.25],
    0.875: [0.875, 0.25, 0.25, 0.25, 0.125, 0.125, 0.125],
}


def melange(i: int, cosinus: float, reste: int = 14, longueur: float = 2.0) -> list[float]:
    """A vector whose cosine with axis `i` is `cosinus`: exactly so for the cosines of EXACTS
    (spread over axes `i`, then from `reste` downwards), else up to float rounding."""
    v = [0.0] * DIMENSION
    if cosinus in EXACTS:
        composantes = EXACTS[cosinus]
        v[i] = composantes[0]
        for k, c in enumerate(composantes[1:]):
            v[reste - k] = c
    else:
        v[i] = cosinus
        v[reste] = math.sqrt(max(0.0, 1 - cosinus * cosinus))
    return [x * longueur for x in v]


class Plongeur:
    def __init__(self, vecteurs: dict[str, list[float]], autre: list[float] | None = None):
        self.vecteurs = dict(vecteurs)
        self.autre = autre or [0.0] * DIMENSION
        self.appels: list[list[str]] = []
        self.chargements: list[dict] = []
        self.echecs = 0  # loads to refuse before one succeeds
        self.retenir: set[str] = set()  # an embed call holding one of these waits for `liberer`
        self.retenue = threading.Event()  # set while such a call waits
        self._liberation = threading.Event()
        self.verrou = threading.Lock()
        plongeur = self

        class TextEmbedding:
            def __init__(self, model_name, **options):
                with plongeur.verrou:
                    plongeur.chargements.append({"model_name": model_name, **options})
                    if plongeur.echecs:
                        plongeur.echecs -= 1
                        raise RuntimeError("modèle introuvable")

            def embed(self, documents):
                with plongeur.verrou:
                    plongeur.appels.append(list(documents))
                if plongeur.retenir & set(documents):
                    plongeur.retenue.set()
                    plongeur._liberation.wait(10)
                for texte in documents:
                    yield list(plongeur.vecteurs.get(texte, plongeur.autre))

        self.module = types.ModuleType("fastembed")
        self.module.TextEmbedding = TextEmbedding

    def liberer(self) -> None:
        self._liberation.set()

    def textes(self) -> list[str]:
        with self.verrou:
            return [t for appel in self.appels for t in appel]
