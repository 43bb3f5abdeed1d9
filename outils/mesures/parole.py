"""Speech capture and transcription: the work per block, the delays from the end of speech to
the anticipated and final texts, and the word errors of the whole chain.

The delays and errors play Debian's French telephone prompts through the world's sound server
into the capture, beside the recogniser's own figures: its time on the samples that the chain
gave it, its errors on the same files resampled.

A delay is the time from the end of the speech to the text, beyond the recogniser's own time
on the samples that gave that text. Every take counts, as the user gets it: one whose final
text waited behind the recognition of an older snapshot counts with that wait. The rows give
the median of 24 takes, and their 90th percentile beside it."""

import atexit
import contextlib
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np

from commun import Mesure, centile, chronometrer

# The prompts, their samples and the word counting are those of the speech tests.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests"))
from doubles.invites import distance_de_mots, echantillons, invites, mots  # noqa: E402

MODELE = "small"
CALME = 15.0  # seconds without voice nor text after which a prompt is over


class Envois:
    """Between the capture and the worker: notes when each anticipated snapshot is handed over,
    as ("instantane", time, None)."""

    def __init__(self, travail, noter):
        self.travail, self.noter = travail, noter

    def soumettre(self, genre, phrase, version, audio):
        if genre == "anticipe":
            self.noter(None)
        self.travail.soumettre(genre, phrase, version, audio)


class Chaine:
    """One worker and the microphone's capture (no partial snapshots), fed through the sound
    server's fake microphone."""

    def __init__(self):
        import copilote

        self.evenements = []
        self.verrou = threading.Condition()
        self.statuts = []

        def noter(genre):
            def rappel(texte):
                with self.verrou:
                    self.evenements.append((genre, time.time(), texte))
                    self.verrou.notify_all()

            return rappel

        self.travail = copilote.Transcription(
            MODELE, noter("final"), noter("partiel"), self.statuts.append, noter("anticipe")
        )
        self.ecoute = copilote.Ecoute(Envois(self.travail, noter("instantane")), None, "micro")
        self.travail.start()
        self.ecoute.start()
        atexit.register(self.arreter)
        fin = time.monotonic() + 60
        while "Whisper prêt" not in self.statuts or self.ecoute.dernier_son == 0:
            assert time.monotonic() < fin, self.statuts
            time.sleep(0.05)
        # The recogniser's own time on the very samples that the chain gives it: each of its
        # runs, timed whole (its segments are decoded as they are taken).
        self.reconnaissances = []
        modele = copilote.whisper_partage(MODELE)
        transcrire = modele.transcribe

        def chronometre(audio, **options):
            debut = time.time()
            segments, info = transcrire(audio, **options)
            segments = list(segments)
            with self.verrou:
                self.reconnaissances.append((debut, time.time()))
            return iter(segments), info

        modele.transcribe = chronometre
        self.modele = modele

    def reconnaissance_avant(self, instant):
        """The last recognition that ended by `instant`, as (start, end)."""
        with self.verrou:
            return max((r for r in self.reconnaissances if r[1] <= instant), key=lambda r: r[1])

    def reconnaissances_depuis(self, debut):
        with self.verrou:
            return [r for r in self.reconnaissances if r[1] > debut]

    def jouer(self, fichier, genres=("final",), delai=30):
        """Plays the file; returns the time its end was played and the first text of each kind
        asked for, once every utterance that the file started has given its final text (a long
        prompt is several utterances, whose last text comes well after the sound ends)."""
        with self.verrou:
            self.evenements.clear()
        premiere = self.ecoute.phrase
        subprocess.run(["paplay", "--device=alim_micro", str(fichier)], check=True, timeout=60)
        # paplay returns once the sink has played the whole file
        fin_du_son = time.time()
        fin = time.monotonic() + delai

        def termine():
            finals = sum(e[0] == "final" for e in self.evenements)
            attendus = self.ecoute.phrase - premiere
            return (
                all(any(e[0] == g for e in self.evenements) for g in genres)
                and not self.ecoute.en_voix
                and finals >= attendus
            )

        # an utterance too short to be transcribed, or one that gave no text, leaves nothing to
        # wait for: a calm without voice nor text closes the prompt then
        nombre, calme = -1, time.monotonic()
        while not termine() and time.monotonic() < fin:
            with self.verrou:
                if self.ecoute.en_voix or len(self.evenements) != nombre:
                    nombre, calme = len(self.evenements), time.monotonic()
                elif time.monotonic() - calme > CALME:
                    break
                self.verrou.wait(0.05)
        with self.verrou:
            return fin_du_son, {
                g: next((e for e in self.evenements if e[0] == g), None) for g in genres
            }

    def arreter(self):
        if self.ecoute is None:
            return
        self.ecoute.arreter()
        self.travail.arreter()
        del self.modele.transcribe
        # the worker holds this object's callbacks: let both go before the interpreter does
        self.ecoute = self.travail = None


@contextlib.contextmanager
def chaine():
    """A chain for the length of one family of rows: left running, its capture and worker
    would weigh on the rows measured after it."""
    c = Chaine()
    try:
        yield c
    finally:
        c.arreter()


def mesurer_bloc():
    import copilote

    class Travaux:
        def soumettre(self, *travail):
            pass

    probas = np.array([0.9], np.float32)
    e = copilote.Ecoute(Travaux(), None, "micro")
    e.detecteur = lambda fenetre: probas
    bloc = np.full(1600, 0.1, np.float32)
    modele = chronometrer(lambda: e.detecteur(bloc), "µs")
    return chronometrer(lambda: e._ajouter(bloc), "µs") - modele


def fin_de_parole(audio):
    """Seconds from the start of the samples to their last voiced sample."""
    fenetres = audio[: len(audio) // 160 * 160].reshape(-1, 160)
    niveaux = np.sqrt(np.mean(np.square(fenetres), axis=1))
    voix = np.nonzero(niveaux > 0.02 * niveaux.max())[0]
    return (voix[-1] + 1) * 160 / 16000


_delais = {}
PRISES = 24  # prompts of 2 to 4 s, each played once


def juger(evenements, fin, reconnaissance_avant):
    """(anticipated, final) delays of one take, from the end of the speech at `fin`.

    `evenements` are the take's (genre, time, text), in order; `reconnaissance_avant(instant)`
    the (start, end) of the last recognition over by then. The final text is that of the
    prompt's last utterance. The anticipated one is the text of the last snapshot of that
    utterance, when the snapshot was taken once the speech had ended; when it was not (the
    voice activity lost a quiet stretch for 0.3 s, then the speech went on), the user had no
    early text that holds the whole speech: the final text is the first. Its recognition may
    well start after the end of the speech, behind another one: that does not make it whole."""
    finals = [i for i, e in enumerate(evenements) if e[0] == "final"]
    if not finals:
        raise RuntimeError("aucun texte final")
    debut_phrase = finals[-2] + 1 if len(finals) > 1 else 0

    def delai(instant):
        debut, fin_reconnaissance = reconnaissance_avant(instant)
        return instant - fin - (fin_reconnaissance - debut), debut

    finale, _ = delai(evenements[finals[-1]][1])
    anticipes = [e for e in evenements[debut_phrase : finals[-1]] if e[0] == "anticipe"]
    if not anticipes:
        return finale, finale
    delai_anticipe, debut = delai(anticipes[-1][1])
    # The snapshot that this recognition read: the last one handed over before it started.
    prise = max((e[1] for e in evenements if e[0] == "instantane" and e[1] <= debut), default=None)
    return (delai_anticipe if prise is not None and prise >= fin else finale), finale


def _prise(c, fichier):
    """(anticipated, final) delays of one take of `fichier`."""
    audio = echantillons(fichier)
    fin_du_son, _ = c.jouer(fichier)
    fin = fin_du_son - (len(audio) / 16000 - fin_de_parole(audio))
    with c.verrou:
        evenements = list(c.evenements)
    try:
        return juger(evenements, fin, c.reconnaissance_avant)
    except RuntimeError as e:
        raise RuntimeError(f"{fichier.name} : {e}") from None


def delais():
    """(anticipated, final) delays of every take: medians and 90th percentiles."""
    if not _delais:
        choisis = [f for f, _ in invites(60) if 2.0 <= len(echantillons(f)) / 16000 <= 4.0]
        choisis = choisis[:PRISES]
        anticipes, finals = [], []
        with chaine() as c:
            for fichier in choisis:
                anticipation, finale = _prise(c, fichier)
                anticipes.append(anticipation)
                finals.append(finale)
        for nom, valeurs in (("anticipation", anticipes), ("finale", finals)):
            _delais[nom] = statistics.median(valeurs)
            _delais[f"{nom}_p90"] = centile(valeurs, 0.9)
    return _delais


_erreurs = {}


def erreurs():
    if not _erreurs:
        fautes_chaine = fautes_seul = total = 0
        with chaine() as c:
            for fichier, texte in invites(20):
                ref = mots(texte)
                total += len(ref)
                seul = c.travail._transcrire(echantillons(fichier))
                fautes_seul += distance_de_mots(ref, mots(seul))
                c.jouer(fichier)
                with c.verrou:
                    entendu = " ".join(e[2] for e in c.evenements if e[0] == "final")
                fautes_chaine += distance_de_mots(ref, mots(entendu))
        _erreurs["chaine"] = 100 * fautes_chaine / total
        _erreurs["seul"] = 100 * fautes_seul / total
    return _erreurs


MESURES = [
    Mesure("bloc", "µs", mesurer_bloc, 50),
    Mesure("anticipation", "s", lambda: delais()["anticipation"], 0.55),
    Mesure("anticipation_p90", "s", lambda: delais()["anticipation_p90"]),
    Mesure("finale", "s", lambda: delais()["finale"], 0.9),
    Mesure("finale_p90", "s", lambda: delais()["finale_p90"]),
    Mesure("erreurs_recogniseur", "%", lambda: erreurs()["seul"]),
    Mesure("erreurs_chaine", "%", lambda: erreurs()["chaine"] - erreurs()["seul"], 3),
]
