"""The microphones offered to the user and the device that a chosen name opens.

The rule over PortAudio's lists (the Windows road) is tried against a scripted `sounddevice`;
the Linux road for real: the test world's sound server has a second source, and choosing it by
name must record what is played into it, not what the default microphone hears.
"""

import subprocess
import sys
import types

import numpy as np
import pytest
import sounddevice

import copilote
import plateforme
from doubles.sons import la_440


class FauxSounddevice(types.ModuleType):
    def __init__(self, apis, appareils):
        super().__init__("sounddevice")
        self.apis, self.appareils, self.requetes = apis, appareils, 0

    def query_hostapis(self):
        self.requetes += 1
        return tuple({"name": nom} for nom in self.apis)

    def query_devices(self):
        self.requetes += 1
        return [{"name": n, "hostapi": a, "max_input_channels": e} for n, a, e in self.appareils]


APPAREILS = [
    ("Mappeur de sons Microsoft - Input", 0, 2),
    ("Micro (USB)", 0, 1),
    ("Haut-parleurs", 0, 0),
    ("Micro (USB)", 0, 2),
    ("Casque", 1, 1),
    ("Microsoft Sound Mapper - Input", 0, 2),
    ("Réseau de micros", 0, 4),
    ("Casque", 0, 1),
]


@pytest.fixture
def faux(monkeypatch):
    faux = FauxSounddevice(["Windows DirectSound", plateforme.API_MICRO, "WASAPI"], [])
    faux.appareils = [(n, a + 1 if a == 0 else 0, e) for n, a, e in APPAREILS]
    monkeypatch.setitem(sys.modules, "sounddevice", faux)
    return faux


def test_liste_des_micros(faux):
    assert copilote._micros_portaudio() == ["Micro (USB)", "Réseau de micros", "Casque"]


@pytest.mark.parametrize(
    ("nom", "index"),
    [
        ("Micro (USB)", 1),  # the first of two
        ("Casque", 7),  # not the one of another API
        ("Haut-parleurs", None),  # no input channel
        ("Microsoft Sound Mapper - Input", 5),  # hidden from the list, still found
        ("micro (usb)", None),
        ("Disparu", None),
    ],
)
def test_index_par_nom(faux, nom, index):
    assert copilote._index_micro_portaudio(nom) == index


@pytest.mark.parametrize("nom", [None, ""])
def test_sans_nom_rien_a_demander(faux, nom):
    faux.apis = []
    assert copilote._index_micro_portaudio(nom) is None and faux.requetes == 0


def test_sans_l_interface_audio_attendue(faux):
    faux.apis = ["Windows DirectSound"]
    with pytest.raises(RuntimeError, match=f"Aucune interface audio « {plateforme.API_MICRO} »"):
        copilote._micros_portaudio()
    with pytest.raises(RuntimeError, match="Aucune interface audio"):
        copilote._index_micro_portaudio("Casque")


# --- Linux: the sound server's sources -----------------------------------------------------


@pytest.fixture
def deuxieme_micro():
    """A second microphone, fed by its own sink, beside the test world's own."""
    modules = []
    for commande in (
        [
            "load-module",
            "module-null-sink",
            "sink_name=alim_autre",
            "rate=48000",
            "channels=1",
            "sink_properties=device.description=AlimAutre",
        ],
        [
            "load-module",
            "module-remap-source",
            "master=alim_autre.monitor",
            "source_name=autre",
            "source_properties=device.description=MicroAutre",
        ],
    ):
        modules.append(
            subprocess.run(
                ["pactl", *commande], check=True, capture_output=True, text=True
            ).stdout.strip()
        )
    sounddevice._terminate()
    sounddevice._initialize()
    yield "MicroAutre"
    for module in reversed(modules):
        subprocess.run(["pactl", "unload-module", module], check=False)


def test_linux_sources_du_serveur(deuxieme_micro):
    micros = copilote.micros_disponibles()
    assert "MicroFictif" in micros and deuxieme_micro in micros
    assert not any("Monitor" in nom or "monitor" in nom for nom in micros)
    assert copilote.index_micro("Nulle part") is None


def niveau_capte(index, alimentation, son):
    """RMS level of 1.5 s read from the device while `son` is played into `alimentation`."""
    lecteur = None
    with sounddevice.InputStream(
        device=index, samplerate=16000, channels=1, dtype="float32", blocksize=1600
    ) as flux:
        flux.read(1600)
        lecteur = subprocess.Popen(["paplay", f"--device={alimentation}", str(son)])
        blocs = [flux.read(1600)[0] for _ in range(15)]
    lecteur.wait(timeout=10)
    return max(float(np.sqrt(np.mean(np.square(b)))) for b in blocs)


def test_linux_le_micro_choisi_est_celui_qu_on_entend(tmp_path, deuxieme_micro):
    son = la_440(tmp_path)
    index = copilote.index_micro(deuxieme_micro)
    assert index is not None
    assert sounddevice.query_devices(index)["name"] == "pulse"
    assert niveau_capte(index, "alim_autre", son) > 0.1
    assert niveau_capte(index, "alim_micro", son) < 1e-3
    # back to the default microphone, for a name no longer there as for no name
    for nom in ("Disparu", None):
        assert copilote.index_micro(deuxieme_micro) == index
        assert copilote.index_micro(nom) is None
        assert niveau_capte(None, "alim_micro", son) > 0.1


SORTIE_EN_PLEINE_LECTURE = """
import sys, time
import copilote

class Travaux:
    def soumettre(self, *travail):
        pass

e = copilote.Ecoute(Travaux(), None, "micro")
e.start()
fin = time.monotonic() + 20
while e.dernier_son == 0 and time.monotonic() < fin:
    time.sleep(0.05)
print(e.dernier_son > 0, flush=True)
"""


def test_sortie_en_pleine_lecture_du_micro():
    """The process ends while the microphone is being read: the capture stops before the sound
    library ends PortAudio, so that nothing fails under the read."""
    fini = subprocess.run(
        [sys.executable, "-c", SORTIE_EN_PLEINE_LECTURE],
        capture_output=True,
        text=True,
        timeout=60,
    )
    assert (fini.returncode, fini.stdout) == (0, "True\n"), fini.stderr
    assert "Traceback" not in fini.stderr and "failed" not in fini.stderr, fini.stderr
