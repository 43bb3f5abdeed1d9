"""The capture object: voice activity, utterance cutting and the care of its device.

The timing rules run on the replaceable clock (`beta._horloge_simulee`), with a scripted
voice-activity model and a worker that writes its jobs down; the reader of a device is a
scripted `sounddevice` whose stream never has a block ready.
"""

import gc
import threading
import time
import weakref

import numpy as np
import pytest

import beta
import copilote
from doubles.micro_fige import FluxBloque, encore_ouverts, micro_bloque  # noqa: F401

BLOC = 1600


class Detecteur:
    """Speech probabilities in turn (the last one repeated); writes into its input like the
    real model."""

    def __init__(self, *probas):
        self.probas = list(probas) or [0.0]
        self.fenetres = []
        self.pendant = None

    def __call__(self, fenetre):
        self.fenetres.append(fenetre.copy())
        fenetre[-64:] = 0
        if self.pendant:
            self.pendant()
        return np.array([self.probas.pop(0) if len(self.probas) > 1 else self.probas[0]])


class Travaux:
    def __init__(self):
        self.recus = []

    def soumettre(self, genre, phrase, version, audio):
        self.recus.append((genre, phrase, version, len(audio)))

    def genres(self):
        return [r[0] for r in self.recus]


@pytest.fixture
def horloge():
    beta._horloge_simulee()
    yield beta._avancer
    beta._horloge_reelle()


def ecoute(source="sortie", *probas):
    travaux, statuts = Travaux(), []
    e = copilote.Ecoute(travaux, statuts.append, source)
    e.detecteur = Detecteur(*probas)
    return e, travaux, statuts


def bloc(niveau=0.1):
    return np.full(BLOC, niveau, np.float32)


# A block's length, a little more, so that no sum of them falls on a threshold.
DUREE_PAS = 0.1001


def pas(e, avancer, proba=None, niveau=0.1):
    """One block at `proba`, then one block's time, then one pass of the watcher."""
    if proba is not None:
        e.detecteur.probas = [proba]
    e._ajouter(bloc(niveau))
    avancer(DUREE_PAS)
    e._surveiller_une_fois()


def test_construction(horloge):
    sortie, _, _ = ecoute("sortie")
    micro, _, _ = ecoute("micro")
    autre, _, _ = ecoute("autre chose")
    assert (sortie.partiels, micro.partiels, autre.partiels) == (True, False, False)
    assert (sortie.actif, sortie.en_voix, sortie.phrase, sortie.version, sortie.generation) == (
        True,
        False,
        0,
        0,
        0,
    )
    assert sortie.sortie is None and sortie.micro_voulu is None and sortie.anticipee is None
    micro.vider()
    assert micro.actif is False and micro.phrase == 0 and micro.version == 0
    # one voice-activity model for every capture
    assert (
        copilote.Ecoute(Travaux(), None).detecteur
        is copilote.Ecoute(Travaux(), None, "micro").detecteur
    )


@pytest.mark.parametrize(
    ("probas", "en_voix", "version"),
    [((0.5,), False, 0), ((0.51,), True, 1), ((0.9, 0.3), True, 1), ((0.9, 0.31), True, 2)],
)
def test_seuils_de_parole(horloge, probas, en_voix, version):
    e, _, _ = ecoute("sortie", *probas)
    for _ in probas:
        e._ajouter(bloc())
    assert (e.en_voix, e.version, e.phrase) == (en_voix, version, 1 if en_voix else 0)


@pytest.mark.parametrize(
    ("niveau", "gain", "modele"),
    [
        (0.001, 300, True),
        (0.01, 50, True),
        (0.5, 1, True),
        (0.6, 1, True),
        (0.0003, 0.5 / 0.0003, True),
        (0.00029, None, False),
    ],
)
def test_niveau_et_gain(horloge, niveau, gain, modele):
    e, _, _ = ecoute()
    e._ajouter(bloc(niveau))
    assert e.niveau == pytest.approx(niveau, rel=1e-6)
    assert bool(e.detecteur.fenetres) == modele
    if modele:
        (fenetre,) = e.detecteur.fenetres
        assert fenetre.shape == (2048,) and fenetre.dtype == np.float32
        assert float(fenetre.max()) == pytest.approx(niveau * min(gain, 300), rel=1e-5)
        assert (
            float(fenetre[:448].max()) == 0.0
        )  # the window's older part is the zeros of the start
    # the model's writing into its input leaves the window intact
    e._ajouter(bloc(niveau))
    if modele:
        assert float(e.detecteur.fenetres[-1][-64:].min()) > 0


def test_une_phrase_entiere(horloge):
    e, travaux, _ = ecoute("micro")
    for _ in range(3):
        pas(e, horloge, 0.1)  # pre-roll: only the last two are kept
    pas(e, horloge, 0.9)
    assert (e.phrase, e.version, e.en_voix) == (1, 1, True)
    for _ in range(9):
        pas(e, horloge, 0.6)
    assert e.version == 10 and travaux.recus == []
    for _ in range(2):
        pas(e, horloge, 0.1)
    assert travaux.recus == [("anticipe", 1, 10, (2 + 10 + 2) * BLOC)]
    for _ in range(4):
        pas(e, horloge, 0.1)
    # the same voice: the same version, with the blocks of the silence at its end
    assert travaux.recus[1:] == [("final", 1, 10, (2 + 10 + 6) * BLOC)]
    assert e.en_voix is False
    # the pre-roll was emptied by the cut: a new utterance on the next block has none
    pas(e, horloge, 0.9)
    assert e.phrase == 2


def test_reprise_de_voix_deux_anticipations(horloge):
    e, travaux, _ = ecoute("micro")
    pas(e, horloge, 0.9)
    for _ in range(3):
        pas(e, horloge, 0.1)
    pas(e, horloge, 0.9)
    for _ in range(7):
        pas(e, horloge, 0.1)
    assert [r[:3] for r in travaux.recus] == [
        ("anticipe", 1, 1),
        ("anticipe", 1, 2),
        ("final", 1, 2),
    ]


def test_coupure_a_quinze_secondes(horloge):
    e, travaux, _ = ecoute("micro", 0.1)
    pas(e, horloge, 0.1)
    pas(e, horloge, 0.1)
    e.detecteur.probas = [0.9]
    for _ in range(147):
        e._ajouter(bloc())
    assert e.en_voix is True
    e._ajouter(bloc())  # the 150th block, pre-roll included
    assert travaux.recus == [("final", 1, 148, 240000)]
    assert e.en_voix is False
    e.detecteur.probas = [0.4]
    e._ajouter(bloc())
    assert e.en_voix is False and e.phrase == 1  # 0.4 keeps an utterance, starts none


def test_phrase_trop_courte(horloge):
    e, travaux, _ = ecoute("micro")
    pas(e, horloge, 0.9)
    e.actif = False
    for _ in range(7):
        pas(e, horloge, 0.1)
    assert travaux.recus == [("anticipe", 1, 1, BLOC)] and e.en_voix is False
    e.actif = True
    pas(e, horloge, 0.9)
    assert e.phrase == 2


@pytest.mark.parametrize("source", ["sortie", "micro"])
def test_instantanes_partiels(horloge, source):
    e, travaux, _ = ecoute(source)
    for _ in range(95):
        pas(e, horloge, 0.9)
    partiels = [r for r in travaux.recus if r[0] == "partiel"]
    if source == "micro":
        assert partiels == []
        return
    # every 0.6 s, the first 0.6 s after the start; past 8 s only the last 80 blocks
    assert len(partiels) == 15
    assert [p[3] for p in partiels[:2]] == [6 * BLOC, 12 * BLOC]
    assert partiels[-1][3] == 80 * BLOC
    for _ in range(2):
        pas(e, horloge, 0.1)
    assert travaux.genres()[-1] == "anticipe"
    for _ in range(3):
        pas(e, horloge, 0.1)
    assert travaux.genres()[-1] == "anticipe"  # none between 0.3 s and 0.7 s


def test_ecoute_coupee_sans_vider(horloge):
    e, travaux, _ = ecoute("micro")
    pas(e, horloge, 0.9)
    pas(e, horloge, 0.9)
    pas(e, horloge, 0.9)
    pas(e, horloge, 0.9)
    pas(e, horloge, 0.9)
    e.actif = False
    for _ in range(7):
        pas(e, horloge, 0.9)  # heard, but no longer joins
    assert [r[0] for r in travaux.recus] == ["anticipe", "final"]
    assert travaux.recus[-1] == ("final", 1, 5, 5 * BLOC)
    assert e.niveau > 0 and e.dernier_son > 0


def test_vider_pendant_une_phrase(horloge):
    e, travaux, _ = ecoute("micro")
    for _ in range(5):
        pas(e, horloge, 0.9)
    e.vider()
    for _ in range(10):
        e._surveiller_une_fois()
        horloge(0.1)
    assert travaux.recus == [] and (e.phrase, e.version, e.en_voix, e.actif) == (1, 5, False, False)


def test_bloc_en_vol_quand_l_ecoute_s_arrete(horloge):
    e, travaux, _ = ecoute("micro", 0.9)
    e.detecteur.pendant = e.vider  # listening is switched off while the model runs
    e._ajouter(bloc())
    assert (e.en_voix, e.phrase) == (False, 0)


@pytest.mark.parametrize("boucle", ["detecteur", "travail", "statut"])
def test_une_ecoute_prise_dans_une_boucle_est_ramassee(horloge, boucle):
    travaux, boite = Travaux(), []
    e = copilote.Ecoute(travaux, boite.append if boucle == "statut" else None, "micro")
    e.detecteur = Detecteur(0.9)
    if boucle == "detecteur":
        e.detecteur.pendant = e.vider
    elif boucle == "travail":
        travaux.ecoute = e
    else:
        boite.append(e)
    for proba in (0.9, 0.1, 0.1, 0.1):
        pas(e, horloge, proba)
    assert travaux.genres() == ([] if boucle == "detecteur" else ["anticipe"])
    reste = weakref.ref(e)
    del e, travaux, boite
    gc.collect()
    assert reste() is None


# --- The device: readers, generations and the supervisor -----------------------------------


def attendre(condition, delai=5.0):
    fin = time.monotonic() + delai
    while not condition():
        assert time.monotonic() < fin, "délai dépassé"
        time.sleep(0.005)


def test_reouverture_d_un_micro_fige(horloge, micro_bloque):
    e, _, statuts = ecoute("micro")
    e._ouvrir()
    attendre(lambda: len(FluxBloque.ouverts) == 1)
    assert FluxBloque.ouverts[0].options == dict(
        device=None, samplerate=16000, channels=1, dtype="float32", blocksize=1600
    )
    horloge(10.0)
    e._garder_une_fois()
    assert e.generation == 1 and statuts == []
    horloge(0.1)
    e._garder_une_fois()
    assert e.generation == 2 and statuts == ["Son coupé : reconnexion à la sortie audio…"]
    # PortAudio reads its devices anew first, once the stalled reader has closed its stream
    assert micro_bloque.reinitialisations == 1 and FluxBloque.ouverts[0].ferme.is_set()
    assert e.generation == 2  # one opening more, whatever it took to close the last one
    attendre(lambda: len(FluxBloque.ouverts) == 2)
    e.arreter()
    assert encore_ouverts() == []


class FluxColle(FluxBloque):
    """A stream whose every call stays blocked in the sound library until `libere`, as after
    the sound server died under it."""

    libere = threading.Event()

    @property
    def read_available(self):
        FluxColle.libere.wait(30)
        return 0


def test_un_lecteur_bloque_pour_de_bon_n_arrete_ni_la_reouverture_ni_l_arret(horloge, micro_bloque):
    FluxColle.libere.clear()
    micro_bloque.InputStream = FluxColle
    e, _, _ = ecoute("micro")
    e._ouvrir()
    attendre(lambda: len(FluxBloque.ouverts) == 1)
    micro_bloque.InputStream = FluxBloque
    horloge(10.1)
    e._garder_une_fois()  # gives the reader 2 s, then leaves it behind
    # a new opening, without ending PortAudio under the stream left open
    assert e.generation == 2 and micro_bloque.reinitialisations == 0
    attendre(lambda: len(FluxBloque.ouverts) == 2)
    debut = time.monotonic()
    e.arreter()
    assert time.monotonic() - debut < 1 and FluxBloque.ouverts[1].ferme.is_set()
    FluxColle.libere.set()
    attendre(lambda: FluxBloque.ouverts[0].ferme.is_set())


def test_un_micro_suspendu_reste_ferme_jusqu_a_la_reprise(horloge, micro_bloque):
    e, _, statuts = ecoute("micro")
    e.suspendre()  # as in standby, before the start
    e.start()
    e._ouvrir()
    e.changer_micro("")
    horloge(60.0)
    e._garder_une_fois()  # a closed device is neither frozen nor lost
    assert (e.generation, FluxBloque.ouverts, statuts, e.perdue()) == (0, [], [], False)

    e.reprendre()
    attendre(lambda: len(FluxBloque.ouverts) == 1)
    assert e.generation == 1 and not e.suspendue and not e.perdue()
    horloge(2.1)
    assert e.perdue()  # open, and nothing comes
    e.suspendre()  # returns once the reader has closed its stream
    assert encore_ouverts() == [] and e.suspendue and not e.perdue()
    e.reprendre()
    attendre(lambda: len(FluxBloque.ouverts) == 2)
    assert e.generation == 2
    e.arreter()
    assert encore_ouverts() == []


def test_changer_de_micro_rouvre_aussitot(horloge, micro_bloque):
    e, _, statuts = ecoute("micro")
    e.changer_micro("")
    assert e.micro_voulu is None and e.generation == 1
    e.changer_micro("Casque")
    assert e.micro_voulu == "Casque" and e.generation == 2
    e.arreter()


def test_une_ecoute_en_marche_prise_dans_une_boucle_s_arrete_et_est_ramassee(micro_bloque):
    travaux = Travaux()
    e = copilote.Ecoute(travaux, None, "micro")
    e.detecteur = Detecteur()
    travaux.ecoute = e
    e.start()
    attendre(lambda: len(FluxBloque.ouverts) == 1)
    reste = weakref.ref(e)
    del e, travaux
    gc.collect()
    # its threads stopped first: the blocked read was released by closing its stream
    assert reste() is None and FluxBloque.ouverts[0].ferme.is_set()
