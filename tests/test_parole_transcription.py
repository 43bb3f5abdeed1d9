"""The transcription worker: its queue, its recognisers and the cleaning of their text.

The order of service and the cleaning are tried against a scripted `faster_whisper`; the
recognition of human French, and the fallback from Parakeet (which this machine cannot fetch)
to Whisper, with the real libraries and the models that the set-up built.
"""

import gc
import itertools
import json
import subprocess
import sys
import threading
import time
import types
import weakref

import numpy as np
import pytest

import copilote
from doubles.invites import echantillons, erreurs_de_mots, invites

noms_uniques = (f"faux-{n}" for n in itertools.count())


def attendre(condition, delai=10.0):
    fin = time.monotonic() + delai
    while not condition():
        assert time.monotonic() < fin, "délai dépassé"
        time.sleep(0.005)


class Segment:
    def __init__(self, text, no_speech_prob=0.1, avg_logprob=-0.2, compression_ratio=1.2):
        self.text = text
        self.no_speech_prob = no_speech_prob
        self.avg_logprob = avg_logprob
        self.compression_ratio = compression_ratio


class FauxWhisper:
    """`faster_whisper` as the worker sees it. `repondre(audio)` gives the segments (or a
    text); `porte`, when set, holds each recognition until it opens."""

    def __init__(self):
        self.crees = []
        self.appels = []
        self.repondre = lambda audio: f"son {len(audio)}"
        self.porte = None
        self.echec = None
        faux = self

        class WhisperModel:
            def __init__(self, nom, **options):
                if faux.echec:
                    raise faux.echec
                faux.crees.append((nom, options))

            def transcribe(self, audio, **options):
                faux.appels.append((audio.copy(), options))
                if faux.porte is not None:
                    faux.porte.wait(10)
                reponse = faux.repondre(audio)
                if isinstance(reponse, str):
                    reponse = [Segment(reponse)]
                return iter(reponse), None

        self.module = types.ModuleType("faster_whisper")
        self.module.WhisperModel = WhisperModel


@pytest.fixture
def faux(monkeypatch):
    faux = FauxWhisper()
    monkeypatch.setitem(sys.modules, "faster_whisper", faux.module)
    return faux


class Sorties:
    def __init__(self):
        self.texte, self.partiel, self.statut, self.anticipation = [], [], [], []

    def rappels(self, anticipation=True):
        return dict(
            sur_texte=self.texte.append,
            sur_partiel=self.partiel.append,
            sur_statut=self.statut.append,
            sur_anticipation=self.anticipation.append if anticipation else None,
        )


def ouvrier(modele=None, anticipation=True):
    sorties = Sorties()
    travail = copilote.Transcription(modele or next(noms_uniques), **sorties.rappels(anticipation))
    return travail, sorties


def pret(travail, sorties):
    travail.start()
    attendre(lambda: sorties.statut[-1:] in (["Whisper prêt"], ["Transcription prête"]))
    return travail, sorties


def son(longueur, crete=0.1):
    audio = np.zeros(longueur, np.float32)
    audio[0] = crete
    return audio


# --- Construction and loading --------------------------------------------------------------


def test_construction_ne_charge_rien(faux):
    travail, sorties = ouvrier()
    travail.soumettre("final", 1, 1, son(8000))
    time.sleep(0.05)
    assert faux.crees == [] and sorties.statut == []
    assert (travail.vocabulaire, travail.noms, travail.stricts, travail.beam) == (
        copilote.VOCABULAIRE,
        [],
        [],
        1,
    )
    assert copilote.Transcription.PRIORITES == {"final": 0, "anticipe": 1, "partiel": 2}
    # a job queued before the start is served once the model is there
    pret(travail, sorties)
    attendre(lambda: sorties.texte == ["son 8000"])


def test_chargement_de_whisper_et_ses_options(faux):
    travail, sorties = ouvrier()
    nom = travail.modele
    pret(travail, sorties)
    assert sorties.statut == [f"Chargement de Whisper ({nom})…", "Whisper prêt"]
    assert faux.crees == [
        (
            nom,
            dict(
                device="cpu", compute_type="int8", num_workers=2, cpu_threads=4, download_root=None
            ),
        )
    ]
    travail.beam = 5
    travail.vocabulaire = "Autre amorce."
    travail._transcrire(son(1600))
    audio, options = faux.appels[-1]
    assert audio.dtype == np.float32 and audio.shape == (1600,)
    assert options == dict(
        language="fr",
        beam_size=5,
        vad_filter=True,
        initial_prompt="Autre amorce.",
        condition_on_previous_text=False,
        # bounded, without retries: a second of noise must not hold the worker for long
        max_new_tokens=21,
        temperature=0.0,
    )
    travail._transcrire(son(16000 * 15))
    assert faux.appels[-1][1]["max_new_tokens"] == 200
    travail._transcrire(son(16000 * 60))
    assert faux.appels[-1][1]["max_new_tokens"] == 220


def test_whisper_introuvable_met_fin_au_travail(faux, capfd):
    faux.echec = RuntimeError("modèle absent")
    travail, sorties = ouvrier()
    nom = travail.modele
    assert travail.reconnaisseur == {"etat": "chargement", "modele": nom, "raison": ""}
    travail.start()
    attendre(lambda: len(sorties.statut) == 2)
    assert sorties.statut[0].startswith("Chargement de Whisper (")
    assert "Whisper" in sorties.statut[1] and sorties.statut[1] != "Whisper prêt"
    assert travail.reconnaisseur == {
        "etat": "indisponible",
        "modele": nom,
        "raison": "le modèle n'a pas pu être chargé",
    }
    assert "RuntimeError: modèle absent" in capfd.readouterr().err  # its trace
    travail.soumettre("final", 1, 1, son(8000))
    time.sleep(0.1)
    assert sorties.texte == []


# --- Gain and recognition -------------------------------------------------------------------


@pytest.mark.parametrize(("crete", "gain"), [(0.001, 300), (0.25, 2), (0.5, 1), (0.8, 1), (0.0, 1)])
def test_gain_vers_le_niveau_cible(faux, crete, gain):
    travail, sorties = pret(*ouvrier())
    audio = np.full(1600, -crete, np.float32)
    travail._transcrire(audio)
    recu, _ = faux.appels[-1]
    np.testing.assert_allclose(recu, audio * gain, rtol=1e-6)
    assert np.all(audio == np.float32(-crete))  # the caller's samples stay as they were


def test_segments_douteux_ecartes(faux):
    travail, sorties = pret(*ouvrier())
    faux.repondre = lambda audio: [
        Segment("  Bonjour "),
        Segment("inventé", no_speech_prob=0.7, avg_logprob=-0.9),
        Segment("gardé", no_speech_prob=0.7, avg_logprob=-0.5),
        Segment("répété répété", compression_ratio=2.5),
        Segment(" à vous. "),
    ]
    assert travail._transcrire(son(1600)) == "Bonjour gardé à vous."


CODES = "Codes : A-, REF-, ABC-"


@pytest.mark.parametrize(
    ("vocabulaire", "brut", "propre"),
    [
        # credits and texts without speech
        (None, "Merci d'avoir regardé !", ""),
        (None, "Des SOUS-TITRES par quelqu'un", ""),
        (None, "…", ""),
        (None, "5.", ""),
        # numbers are speech
        (None, "C'est le 06 12 34 56 78.", "C'est le 06 12 34 56 78."),
        (None, "Soit 10 000, 20 000 ou 30 000 ?", "Soit 10 000, 20 000 ou 30 000 ?"),
        (None, "06 12 34 56 78.", "06 12 34 56 78."),
        (None, "123, 456.", "123, 456."),
        # a flood of acronyms
        ("Rien.", "CRM B2B CRM B2B CRM B2B", ""),
        ("Rien.", "CRM B2B CRM B2B CRM", "CRM B2B CRM B2B CRM"),
        # the prompt echoed back
        (None, "Échange professionnel : vocabulaire, pipeline et growth", ""),
        (None, "Échange professionnel sur le budget et le planning", None),
        # code references
        (CODES, "la ref 12 et la Ref-13 puis REF14", "la REF-12 et la REF-13 puis REF-14"),
        (CODES, "abc 42, abc-42, Abc42", "ABC-42, ABC-42, ABC-42"),
        (CODES, "abcd 42 et abc, 42", "abcd 42 et abc, 42"),
        (CODES, "il y a 3 sites", "il y a 3 sites"),
        (CODES, "le lot A 3, le lot a-4 et le lot a5", "le lot A-3, le lot A-4 et le lot A-5"),
    ],
)
def test_nettoyage(faux, vocabulaire, brut, propre):
    travail, sorties = pret(*ouvrier())
    if vocabulaire:
        travail.vocabulaire = vocabulaire
    faux.repondre = lambda audio: brut
    assert travail._transcrire(son(1600)) == (brut if propre is None else propre)


def test_echo_de_l_amorce_entendu_de_nouveau_sans_elle(faux):
    """Whisper may give its prompt back in place of speech: the same samples are heard again
    without the prompt, and only then is an echo dropped."""
    travail, sorties = pret(*ouvrier())
    faux.repondre = lambda audio: (
        copilote.VOCABULAIRE if faux.appels[-1][1]["initial_prompt"] else "Appuyez sur huit."
    )
    assert travail._transcrire(son(1600)) == "Appuyez sur huit."
    assert [options["initial_prompt"] for _, options in faux.appels[-2:]] == [
        copilote.VOCABULAIRE,
        None,
    ]
    faux.repondre = lambda audio: "Bonjour à vous."
    travail._transcrire(son(1600))
    assert faux.appels[-1][1]["initial_prompt"] == copilote.VOCABULAIRE
    assert faux.appels[-2][1]["initial_prompt"] is None


def test_noms_attendus_corriges(faux):
    travail, sorties = pret(*ouvrier())
    travail.noms = ["Vasquez"]
    faux.repondre = lambda audio: "Bonjour madame vasquez."
    assert travail._transcrire(son(1600)) == "Bonjour madame Vasquez."


# --- Order of service -----------------------------------------------------------------------


def servir(faux, travail, sorties, travaux, avant=None):
    """Holds the recogniser on a first partial job, queues `travaux`, then lets all run."""
    faux.porte = threading.Event()
    avant = len(faux.appels)
    travail.soumettre("partiel", 1000, 1, son(100))
    attendre(lambda: len(faux.appels) == avant + 1)
    for genre, phrase, version, longueur in travaux:
        travail.soumettre(genre, phrase, version, son(longueur))
    faux.porte.set()
    time.sleep(0.2)
    return [len(audio) for audio, _ in faux.appels[avant + 1 :]]


def test_le_final_passe_devant_et_rend_le_reste_inutile(faux):
    travail, sorties = pret(*ouvrier())
    reconnus = servir(
        faux,
        travail,
        sorties,
        [("anticipe", 2, 9, 2000), ("partiel", 2, 9, 3000), ("final", 2, 9, 4000)],
    )
    assert reconnus == [4000]
    assert sorties.partiel == ["son 100"] and sorties.texte == ["son 4000"]
    assert sorties.anticipation == []


@pytest.mark.parametrize("anticipation", [True, False])
def test_texte_anticipe_repris_par_le_final(faux, anticipation):
    travail, sorties = pret(*ouvrier(anticipation=anticipation))
    reconnus = servir(
        faux,
        travail,
        sorties,
        [("anticipe", 4, 9, 2000)],
    )
    travail.soumettre("final", 4, 9, son(2100))  # the same voice, a little more silence
    travail.soumettre("anticipe", 5, 10, son(3000))
    time.sleep(0.1)
    travail.soumettre("final", 5, 12, son(3500))  # more voice came: heard again
    time.sleep(0.2)
    assert reconnus == [2000]
    assert [len(a) for a, _ in faux.appels[2:]] == [3000, 3500]
    assert sorties.texte == ["son 2000", "son 3500"]
    assert sorties.anticipation == (["son 2000", "son 3000"] if anticipation else [])


def test_anticipation_vide_rien_au_final(faux):
    travail, sorties = pret(*ouvrier())
    faux.repondre = lambda audio: "Merci d'avoir regardé."
    travail.soumettre("anticipe", 4, 9, son(2000))
    attendre(lambda: len(faux.appels) == 1)
    travail.soumettre("final", 4, 9, son(2000))
    time.sleep(0.2)
    assert len(faux.appels) == 1 and sorties.texte == [] and sorties.anticipation == []


def test_partiels_ecartes(faux):
    travail, sorties = pret(*ouvrier())
    reconnus = servir(
        faux,
        travail,
        sorties,
        [("partiel", 3, 1, 2000), ("partiel", 3, 2, 2500), ("final", 3, 2, 5000)],
    )
    # the final goes first; the partial jobs of a final utterance are dropped unseen
    assert reconnus == [5000]
    reconnus = servir(faux, travail, sorties, [("partiel", 4, 1, 2000), ("partiel", 4, 2, 2500)])
    # a partial job taken while another waits is dropped
    assert reconnus == [2500]
    # and while the recogniser is busy, an older partial is not kept at all
    faux.porte = threading.Event()
    travail.soumettre("anticipe", 5, 1, son(3000))
    attendre(lambda: len(faux.appels) == 5)
    for version in range(2, 40):
        travail.soumettre("partiel", 5, version, son(1000 + version))
    assert travail.en_attente == 1
    faux.porte.set()
    attendre(lambda: len(faux.appels) == 6)
    assert len(faux.appels[5][0]) == 1039


def test_un_partiel_est_juge_sur_ce_que_coute_un_partiel(faux):
    """A partial comes only while a clip as short as a partial is recognised within the interval
    between two snapshots: a long final, which costs more, does not silence the partials; slow
    partials do, until a short recognition is quick again."""
    travail, sorties = pret(*ouvrier())
    lent = {12 * 16000, 5000}  # a 12 s utterance; a partial that takes longer than the interval

    def repondre(audio):
        time.sleep(0.7 if len(audio) in lent else 0)
        return f"son {len(audio)}"

    faux.repondre = repondre
    for genre, phrase, version, longueur, servi in [
        ("final", 1, 1, 12 * 16000, True),
        ("partiel", 2, 1, 4000, True),
        ("partiel", 2, 2, 5000, True),
        ("partiel", 2, 3, 6000, False),
        ("final", 2, 3, 7000, True),
        ("partiel", 3, 1, 8000, True),
    ]:
        avant = len(sorties.texte) + len(sorties.partiel)
        travail.soumettre(genre, phrase, version, son(longueur))
        if servi:
            attendre(lambda: len(sorties.texte) + len(sorties.partiel) > avant)
        else:
            time.sleep(0.3)
    assert [len(audio) for audio, _ in faux.appels] == [192000, 4000, 5000, 7000, 8000]
    assert sorties.partiel == ["son 4000", "son 5000", "son 8000"]


ENFANT_MEMOIRE = r"""
import ctypes, json, sys, threading, time, types
import copilote

appels, bibliotheques, rendus = [], [], []
porte = threading.Event()
porte.set()

class WhisperModel:
    def __init__(self, nom, **options):
        pass

    def transcribe(self, audio, **options):
        appels.append(len(audio))
        porte.wait(10)
        segment = types.SimpleNamespace(
            text=f"son {len(audio)}", no_speech_prob=0.1, avg_logprob=-0.2, compression_ratio=1.2
        )
        return iter([segment]), None

sys.modules["faster_whisper"] = types.SimpleNamespace(WhisperModel=WhisperModel)

class Fonction:
    argtypes = restype = None

    def __call__(self, marge):
        typee = self.argtypes == [ctypes.c_size_t] and self.restype is ctypes.c_int
        rendus.append([marge, typee, len(appels)])
        return 1

vraie = ctypes.CDLL

class Bibliotheque:
    def __init__(self, nom, *args, **kwargs):
        self._vraie = vraie(nom, *args, **kwargs)
        self._rogner = Fonction()
        bibliotheques.append(nom)

    def __getattr__(self, nom):
        return self._rogner if nom == "malloc_trim" else getattr(self._vraie, nom)

ctypes.CDLL = Bibliotheque

def attendre(condition):
    fin = time.monotonic() + 10
    while not condition():
        if time.monotonic() > fin:
            raise SystemExit(json.dumps([appels, rendus, textes]))
        time.sleep(0.005)

copilote._horloge_simulee()
textes, statuts, anticipes = [], [], []
travail = copilote.Transcription("faux", textes.append, textes.append, statuts.append, anticipes.append)
travail.start()
attendre(lambda: "Whisper prêt" in statuts)
son = lambda n: [0.1] + [0.0] * (n - 1)

# two finals queued behind a partial: memory goes back once, when nothing waits
porte.clear()
travail.soumettre("partiel", 1, 1, son(100))
attendre(lambda: len(appels) == 1)
travail.soumettre("final", 2, 1, son(2000))
travail.soumettre("final", 3, 1, son(3000))
porte.set()
attendre(lambda: len(rendus) == 1)
# a final that reuses the anticipated text gives back what its anticipation freed
travail.soumettre("anticipe", 4, 9, son(1500))
attendre(lambda: anticipes)
time.sleep(0.1)
assert len(rendus) == 1, rendus
travail.soumettre("final", 4, 9, son(1500))
attendre(lambda: len(rendus) == 2)
# a partial is no end of utterance
travail.soumettre("partiel", 5, 1, son(1000))
attendre(lambda: len(textes) == 5)
time.sleep(0.1)
travail.soumettre("final", 6, 1, son(2500))
attendre(lambda: len(rendus) == 3)
# a partial of the next utterance queued behind a final: memory goes back once it is heard
porte.clear()
travail.soumettre("anticipe", 7, 1, son(1200))
attendre(lambda: len(appels) == 7)
travail.soumettre("final", 7, 2, son(1700))
travail.soumettre("partiel", 8, 1, son(900))
porte.set()
attendre(lambda: len(rendus) == 4)
# a worker that never catches up still gives memory back once a minute
porte.clear()
travail.soumettre("anticipe", 9, 1, son(1300))
attendre(lambda: len(appels) == 10)
travail.soumettre("final", 9, 2, son(1800))
travail.soumettre("anticipe", 10, 1, son(800))
copilote._avancer(61)
porte.set()
attendre(lambda: len(appels) == 12)
time.sleep(0.1)
print(json.dumps({"bibliotheques": len(bibliotheques), "rendus": rendus, "appels": appels}))
"""


def test_la_memoire_liberee_rendue_apres_chaque_texte_final():
    """What the recognitions freed goes back to the system after each final, once nothing
    waits or a minute after it last did; the C library's function is looked up once, typed. In a child interpreter,
    since the lookup is kept for the process."""
    fini = subprocess.run(
        [sys.executable, "-c", ENFANT_MEMOIRE], capture_output=True, text=True, timeout=60
    )
    assert fini.returncode == 0, fini.stderr + fini.stdout
    vu = json.loads(fini.stdout.splitlines()[-1])
    assert vu["appels"] == [100, 2000, 3000, 1500, 1000, 2500, 1200, 1700, 900, 1300, 1800, 800]
    assert vu["rendus"] == [[0, True, 3], [0, True, 4], [0, True, 6], [0, True, 9], [0, True, 11]]
    assert vu["bibliotheques"] == 1


def test_une_panne_n_arrete_pas_le_travail(faux, capfd):
    travail, sorties = pret(*ouvrier())

    def repondre(audio):
        if len(audio) == 1000:
            raise ValueError("reconnaissance en panne")
        return f"son {len(audio)}"

    faux.repondre = repondre
    travail.soumettre("final", 1, 1, son(1000))
    travail.soumettre("final", 2, 2, son(2000))
    attendre(lambda: sorties.texte == ["son 2000"])
    erreurs = capfd.readouterr().err
    assert "ValueError" in erreurs and "reconnaissance en panne" in erreurs


def test_rappel_en_panne(faux, capfd):
    vus = []

    def sur_texte(texte):
        vus.append(texte)
        if len(vus) == 1:
            raise KeyError("rappel en panne")

    travail = copilote.Transcription(next(noms_uniques), sur_texte, None, lambda s: None)
    travail.start()
    travail.soumettre("final", 1, 1, son(1000))
    travail.soumettre("final", 2, 2, son(2000))
    attendre(lambda: vus == ["son 1000", "son 2000"])
    assert "rappel en panne" in capfd.readouterr().err


def test_un_rappel_qui_retient_l_ouvrier_ne_le_garde_pas_en_vie(faux):
    """A callback holding its own worker is a cycle through C++: the collector breaks it,
    stopping the worker, once a text has gone through it."""

    textes = []

    class Boite:
        def texte(self, texte):
            textes.append((self.travail.modele, texte))

        def statut(self, statut):
            self.dernier = (self.travail, statut)

    boite = Boite()
    travail = copilote.Transcription(next(noms_uniques), boite.texte, None, boite.statut)
    boite.travail = travail
    travail.start()
    travail.soumettre("final", 1, 1, son(4000))
    attendre(lambda: len(textes) == 1)
    reste = weakref.ref(travail)
    del travail, boite
    gc.collect()
    assert reste() is None


def test_genre_inconnu_refuse(faux):
    travail, _ = ouvrier()
    with pytest.raises(ValueError, match="Genre de travail inconnu"):
        travail.soumettre("brouillon", 1, 1, son(10))


# --- The real chain: human French, Parakeet refused, Whisper takes over ---------------------


def test_francais_humain_par_whisper_apres_le_refus_de_parakeet(monkeypatch):
    # A Parakeet that neither the cache nor any site holds: refused wherever this runs.
    monkeypatch.setattr(copilote, "PARAKEET", "istupakov/parakeet-absent-onnx")
    ((fichier, attendu),) = invites(1)
    audio = echantillons(fichier)
    sorties = Sorties()
    travail = copilote.Transcription("parakeet", **sorties.rappels())
    travail.start()
    attendre(lambda: sorties.statut[-1:] == ["Whisper prêt"], delai=60)
    assert sorties.statut == [
        "Chargement de la transcription…",
        "Transcription rapide indisponible : Whisper prend le relais",
        "Chargement de Whisper (small)…",
        "Whisper prêt",
    ]
    assert travail.reconnaisseur == {
        "etat": "pret",
        "modele": "small",
        "raison": "la transcription rapide n'a pas pu être chargée",
    }
    travail.soumettre("final", 1, 1, audio)
    attendre(lambda: sorties.texte, delai=60)
    (texte,) = sorties.texte
    assert erreurs_de_mots(attendu, texte) <= 0.3, (texte, attendu)
