"""How soon a card comes after a spoken question: French prompts played on the default output
into the running road (both captures and both workers, partial recognitions on, the real
matcher over cards written for the prompts, a window that records the page calls), from the
end of the speech to the first card's page call and to the final card's, beside the
recogniser's own time on the samples that gave the final text.

Every take counts: a take whose final card never comes counts as the whole wait."""

import atexit
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import copilote
from commun import Mesure, centile, orchestre
from parole import fin_de_parole

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests"))
from doubles.fenetre import FenetreEnregistreuse  # noqa: E402
from doubles.invites import echantillons, par_nom  # noqa: E402

MODELE = "small"
# Debian's telephone prompts of 2 to 5 s that ask something: its one question of that length,
# and requests, which the sales mode answers with a card as it does a question. Prompts that
# end on "dièse" are left out: the recogniser spells it in ways that no card matches.
INVITES = [
    "vm-savefolder",
    "check-number-dial-again",
    "transfer",
    "conf-getpin",
    "enter-num-blacklist",
    "vm-enter-num-to-call",
    "priv-recordintro",
    "pls-hold-while-try",
    "vm-whichbox",
    "vm-toforward",
    "entr-num-rmv-blklist",
    "vm-tocallback",
]
TOURS = 2  # takes of each prompt
ATTENTE = 30.0  # seconds: a final card later than this counts as this
REPOS = 1.0  # seconds of calm between two takes


class Fenetre(FenetreEnregistreuse):
    """The main window, noting when each page call arrives."""

    def __init__(self):
        super().__init__()
        self.instants = []

    def run_js(self, script):
        instant = time.perf_counter()
        super().run_js(script)
        with self.changement:
            self.instants.append(instant)

    def depuis(self, rang):
        with self.changement:
            return list(zip(self.instants[rang:], self.evenements[rang:]))


class Reconnaissances:
    """Every run of the shared Whisper model, timed whole (its segments are decoded as they are
    taken), with its samples and options, so that a run can be timed again alone."""

    def __init__(self, modele):
        self.modele = modele
        self.transcrire = modele.transcribe
        self.runs = []
        self.verrou = threading.Lock()

        def chronometre(audio, **options):
            debut = time.perf_counter()
            segments, info = self.transcrire(audio, **options)
            segments = list(segments)
            with self.verrou:
                self.runs.append((debut, time.perf_counter(), audio.copy(), options))
            return iter(segments), info

        modele.transcribe = chronometre

    def avant(self, instant):
        """The last run that ended by `instant`."""
        with self.verrou:
            return max((r for r in self.runs if r[1] <= instant), key=lambda r: r[1])

    def seule(self, run):
        """The seconds that the recogniser takes for the samples of `run` with nothing else
        running."""
        debut = time.perf_counter()
        list(self.transcrire(run[2], **run[3])[0])
        return time.perf_counter() - debut

    def rendre(self):
        del self.modele.transcribe


def _dossier(invites):
    dossier = Path(tempfile.mkdtemp(prefix="mesure-question-"))
    cartes = [
        f"### {texte}\nRéponse préparée numéro {i}.\n" for i, (_, texte) in enumerate(invites)
    ]
    (dossier / "cartes.md").write_text("\n".join(cartes), encoding="utf-8")
    return dossier


def _attendre(condition, delai, quoi):
    fin = time.monotonic() + delai
    while not condition():
        if time.monotonic() > fin:
            raise RuntimeError(quoi)
        time.sleep(0.05)


def _cartes(valeur):
    return bool(valeur.get("cartes"))


def _prise(d, fenetre, reconnaissances, fichier):
    """(first card, final card) delays from the end of the speech, and the run that gave the
    final text."""
    audio = echantillons(fichier)
    rang = len(fenetre.evenements)
    subprocess.run(["paplay", str(fichier)], check=True, timeout=60)
    # paplay returns once the sink has played the whole file
    fin = time.perf_counter() - (len(audio) / 16000 - fin_de_parole(audio))
    limite = time.monotonic() + ATTENTE
    finale = None
    while finale is None and time.monotonic() < limite:
        recus = fenetre.depuis(rang)
        finale = next(
            (t for t, (g, v) in recus if g == "direct" and v["final"] and _cartes(v)), None
        )
        time.sleep(0.01)
    recus = fenetre.depuis(rang)
    premiere = next((t for t, (g, v) in recus if g == "direct" and _cartes(v)), None)
    run = None
    if finale is not None:
        # the recognition that gave the final text: the worker's last before the card
        run = reconnaissances.avant(finale)
    else:
        entendu = [v for _, (g, v) in recus if g in ("client", "direct", "rappel")]
        print(
            f"({fichier.stem} : aucune fiche finale en {ATTENTE:g} s : {entendu})", file=sys.stderr
        )
        finale = fin + ATTENTE
    if premiere is None:
        premiere = finale
    # a card shown while the speech went on is no wait
    return max(0.0, premiere - fin), max(0.0, finale - fin), run


_resultats = {}


def mesurer():
    if _resultats:
        return _resultats
    invites = par_nom(INVITES)
    dossier = _dossier(invites)
    copilote.PREFS.write_text(
        '{"moteur": "aucun", "transcription": "whisper", "accueil_fait": true}', "utf-8"
    )
    modele = copilote.whisper_partage(MODELE)
    reconnaissances = Reconnaissances(modele)
    d = orchestre(str(dossier), MODELE)
    fenetre = Fenetre()
    d.fenetre = fenetre
    atexit.register(d.arreter)
    demarrage = threading.Thread(target=d.demarrer, daemon=True)
    demarrage.start()
    try:
        _attendre(
            lambda: "Whisper prêt" in fenetre.valeurs("statut"), 120, fenetre.valeurs("statut")
        )
        _attendre(lambda: d.rapprocheur is not None and d.rapprocheur.pret, 120, "rapprocheur")
        _attendre(lambda: d.ecoute.dernier_son > 0, 10, "aucun son capté")
        # the recogniser's first run is slower: warmed up before the takes
        list(modele.transcribe(echantillons(invites[0][0]), language="fr")[0])
        d.activer_ecoute(True)
        api = copilote.Api(d)
        premieres, finales, runs = [], [], []
        for _ in range(TOURS):
            for fichier, _ in invites:
                # each take in an exchange of its own, so that its card is new there
                api.nouvel_echange()
                time.sleep(REPOS)
                _attendre(lambda: not d.ecoute.en_voix, 20, "la voix ne finit pas")
                premiere, finale, run = _prise(d, fenetre, reconnaissances, fichier)
                premieres.append(premiere)
                finales.append(finale)
                runs.append(run)
        seules = [reconnaissances.seule(r) if r else 0.0 for r in runs]
    finally:
        d.arreter()
        reconnaissances.rendre()
    _resultats.update(
        question_fiche=centile([f - s for f, s in zip(finales, seules)], 0.9),
        question_finale=statistics.median(finales),
        question_finale_p90=centile(finales, 0.9),
        question_premiere=statistics.median(premieres),
        question_premiere_p90=centile(premieres, 0.9),
        question_reconnaissance=statistics.median(seules),
        question_reconnaissance_p90=centile(seules, 0.9),
    )
    # per take: the final card's wait / the recogniser alone / the same run in the road
    print(
        "(question : finales "
        + " ".join(
            f"{f:.2f}/{s:.2f}/{r[1] - r[0] if r else 0:.2f}"
            for f, s, r in zip(finales, seules, runs)
        )
        + " ; premières "
        + " ".join(f"{p:.2f}" for p in premieres)
        + ")",
        file=sys.stderr,
    )
    return _resultats


MESURES = [
    Mesure("question_fiche", "s", lambda: mesurer()["question_fiche"], 1.5),
    *(
        Mesure(nom, "s", lambda nom=nom: mesurer()[nom])
        for nom in (
            "question_finale",
            "question_finale_p90",
            "question_premiere",
            "question_premiere_p90",
            "question_reconnaissance",
            "question_reconnaissance_p90",
        )
    ),
]
