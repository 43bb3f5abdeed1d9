"""A scripted `sounddevice` whose input stream never has a block ready.

    from doubles.micro_fige import FluxBloque, encore_ouverts, micro_bloque  # the fixture

`micro_bloque` puts it in `sys.modules` for the test; `FluxBloque.ouverts` lists every stream
opened, and `encore_ouverts()` those not closed yet.
"""

import sys
import threading
import types

import numpy as np
import pytest


class FluxBloque:
    """A stalled device: no frame ever comes, and a read would wait until the stream closes."""

    ouverts = []
    read_available = 0

    def __init__(self, **options):
        self.options, self.ferme = options, threading.Event()
        FluxBloque.ouverts.append(self)

    def start(self):
        pass

    def read(self, trames):
        self.ferme.wait(30)
        return np.zeros((trames, 1), np.float32), False

    def close(self):
        self.ferme.set()


def encore_ouverts():
    return [f for f in FluxBloque.ouverts if not f.ferme.is_set()]


@pytest.fixture
def micro_bloque(monkeypatch):
    FluxBloque.ouverts = []
    faux = types.ModuleType("sounddevice")
    faux.InputStream = FluxBloque
    faux.reinitialisations = 0

    def reinitialiser():
        # PortAudio ends under whatever stream is still open: none may be.
        assert encore_ouverts() == [], "PortAudio terminé sous un flux ouvert"
        faux.reinitialisations += 1

    faux._terminate = reinitialiser
    faux._initialize = lambda: None
    monkeypatch.setitem(sys.modules, "sounddevice", faux)
    return faux
