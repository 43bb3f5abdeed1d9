"""What a benchmark row is, and how it is timed."""

import math
import time
import types
from dataclasses import dataclass
from typing import Callable


@dataclass
class Mesure:
    nom: str
    unite: str  # "µs", "ms" or "s"
    executer: Callable[[], float]  # returns the measured value in `unite`
    cible: float | None = None  # the value not to exceed; None for a reference row


ECHELLES = {"s": 1.0, "ms": 1e3, "µs": 1e6}


def orchestre(connaissances=None, whisper="small"):
    """The application's orchestrator in the sales mode, as its command line makes it."""
    import copilote

    arguments = types.SimpleNamespace(
        mode="commercial",
        connaissances=connaissances,
        claude="haiku",
        effort="low",
        whisper=whisper,
    )
    return copilote.Divuzeda(arguments)


def rapprocheur_pret(dossier, mode="commercial"):
    """A matcher of `dossier` with the real sentence model, once its index is built."""
    import copilote

    statuts = []
    rapprocheur = copilote.Rapprocheur(dossier, statuts.append, mode)
    fin = time.monotonic() + 600
    while not rapprocheur.pret:
        if time.monotonic() > fin or any("indisponibles" in s for s in statuts):
            raise RuntimeError(statuts)
        time.sleep(0.05)
    return rapprocheur


def centile(valeurs, part):
    """The smallest value that `part` of the values do not exceed (0.9: the 90th percentile)."""
    rangees = sorted(valeurs)
    return rangees[max(0, math.ceil(part * len(rangees)) - 1)]


def chronometrer(fonction: Callable[[], object], unite: str, essais: int = 7) -> float:
    """The best of several runs of the mean time of one call, in `unite`.

    The number of calls per run is chosen so that a run lasts about 0.1 s."""
    fonction()
    appels = 1
    while True:
        debut = time.perf_counter()
        for _ in range(appels):
            fonction()
        duree = time.perf_counter() - debut
        if duree > 0.1 or appels >= 1 << 20:
            break
        appels *= 2
    meilleur = duree / appels
    for _ in range(essais - 1):
        debut = time.perf_counter()
        for _ in range(appels):
            fonction()
        meilleur = min(meilleur, (time.perf_counter() - debut) / appels)
    return meilleur * ECHELLES[unite]
