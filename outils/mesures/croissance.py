"""Resident memory over a long call: an hour of call time, both sides taking turns with
Debian's French telephone prompts, put through the road at speed. Each side's worker gets its
utterances through `soumettre` as the capture hands them (the other party's with a partial
text, both with an anticipated one, then the final), as soon as it took the previous job; the
orchestrator's event loop, the matcher with the real sentence model, the journal and the
scripted `claude` as the AI engine do the rest. The row is the growth of the process's resident
memory from the tenth minute of call time to the sixtieth."""

import json
import os
import random
import sys
import tempfile
import threading
import time
import types
from pathlib import Path

import copilote
from commun import Mesure, orchestre, rapprocheur_pret

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests"))
from doubles.invites import echantillons, invites  # noqa: E402
from doubles.scenario_claude import OutilClaude, reponse  # noqa: E402

# The smallest recogniser, so that an hour of call time goes through in minutes: its buffers
# come and go as the default one's do, smaller.
MODELE = "tiny"
DUREE = 3600.0  # seconds of call time
DEPART = 600.0  # the growth is counted from this much call time
RELEVES = 300.0  # seconds of call time between two readings
TAUX = 16000
CARTES = 40


def rss_mo():
    with open("/proc/self/status", encoding="ascii") as statut:
        for ligne in statut:
            if ligne.startswith("VmRSS:"):
                return int(ligne.split()[1]) / 1024
    raise RuntimeError("VmRSS introuvable")


class Fenetre:
    """The main window, counting the page calls by genre and keeping none of them."""

    def __init__(self):
        self.compte = {}
        self.verrou = threading.Lock()
        self.events = types.SimpleNamespace(loaded=threading.Event())
        self.events.loaded.set()
        self.width, self.height = 900, 700
        self.native = None
        self.on_top = False

    def run_js(self, script):
        genre = script[len("recevoir(") :].split(",", 1)[0].strip('"')
        with self.verrou:
            self.compte[genre] = self.compte.get(genre, 0) + 1

    def total(self):
        with self.verrou:
            return sum(self.compte.values())


def _connaissances(textes):
    """Cards whose questions are prompts of the call, so that the matcher finds some."""
    dossier = Path(tempfile.mkdtemp(prefix="mesure-croissance-"))
    hasard = random.Random(3)
    cartes = [
        f"### {texte}\nRéponse préparée numéro {i}, avec ses conditions.\n"
        for i, texte in enumerate(hasard.sample(textes, CARTES))
    ]
    (dossier / "fiches.md").write_text("\n".join(cartes), encoding="utf-8")
    return dossier


class Cote:
    """One side: its worker, the prompts it says, and its utterance numbers."""

    def __init__(self, travail, partiels, invites_du_cote, hasard):
        self.travail = travail
        self.partiels = partiels
        self.invites = invites_du_cote
        self.hasard = hasard
        self.paquet = []
        self.phrase = 0
        self.version = 0

    def suivante(self):
        if not self.paquet:
            self.paquet = list(self.invites)
            self.hasard.shuffle(self.paquet)
        return self.paquet.pop()

    def attendre_libre(self):
        while self.travail.en_attente > 0:
            time.sleep(0.002)

    def dire(self, audio):
        """Hands one utterance to the worker as the capture would, each job once the worker took
        the one before."""
        self.phrase += 1
        if self.partiels and len(audio) > TAUX:
            self.version += 1
            debut = int(len(audio) * 0.6)
            self.attendre_libre()
            self.travail.soumettre("partiel", self.phrase, self.version, audio[:debut].copy())
        self.version += 1
        self.attendre_libre()
        self.travail.soumettre("anticipe", self.phrase, self.version, audio.copy())
        self.attendre_libre()
        self.travail.soumettre("final", self.phrase, self.version, audio.copy())


def _calme(d, fenetre, cotes):
    """Waits until both workers and the loop have nothing left to do."""
    stable, dernier = time.monotonic(), -1
    while True:
        total = fenetre.total()
        occupe = any(c.travail.en_attente for c in cotes) or d.evenements.qsize()
        if occupe or total != dernier:
            stable, dernier = time.monotonic(), total
        elif time.monotonic() - stable > 1.5:
            return
        time.sleep(0.05)


def appel(au_releve=None):
    """{call time in minutes: resident MB} every RELEVES seconds of call time, and at the end.
    `au_releve(minutes, d)` runs at each reading, once the road is calm."""
    toutes = [(f, t) for f, t in invites(400, 1) if len(t.split()) >= 2]
    sons = {}
    for fichier, texte in toutes:
        audio = echantillons(fichier)
        if 0.8 <= len(audio) / TAUX <= 15:
            sons[fichier] = (audio, texte)
    fichiers = sorted(sons)
    hasard = random.Random(18)
    hasard.shuffle(fichiers)
    moitie = len(fichiers) // 2

    outil = OutilClaude(Path(tempfile.mkdtemp(prefix="mesure-croissance-claude-")))
    outil.scenario(tours=[reponse("Je vous propose ", "de reprendre ce point ", "ensemble.")])
    avant = {nom: os.environ.get(nom) for nom in ("PATH", "CLAUDE_DOUBLE")}
    os.environ["PATH"] = f"{outil.dossier_programme}{os.pathsep}{os.environ['PATH']}"
    os.environ["CLAUDE_DOUBLE"] = str(outil.dossier)
    dossier = _connaissances([sons[f][1] for f in fichiers])
    reglages = {"moteur": "claude_code", "transcription": "whisper", "accueil_fait": True}
    copilote.PREFS.write_text(json.dumps(reglages), encoding="utf-8")
    d = orchestre(str(dossier), MODELE)
    fenetre = Fenetre()
    d.fenetre = fenetre
    releves = {}
    try:
        d.rapprocheur = rapprocheur_pret(dossier)
        d._distribuer()
        d.activer_ecoute(True)
        d.transcription.start()
        d.transcription_moi.start()
        lui = Cote(d.transcription, True, fichiers[:moitie], random.Random(1))
        moi = Cote(d.transcription_moi, False, fichiers[moitie:], random.Random(2))
        cotes = (lui, moi)
        heure, prochain = 0.0, 0.0

        def releve(heure):
            _calme(d, fenetre, cotes)
            minutes = round(heure / 60)
            if au_releve:
                au_releve(minutes, d)
            releves[minutes] = rss_mo()
            print(f"(croissance : {minutes} min, {releves[minutes]:.0f} Mo)", file=sys.stderr)

        tour = random.Random(5)
        while heure < DUREE:
            if heure >= prochain:
                releve(heure)
                prochain += RELEVES
            # The other party speaks more often than the user, sometimes twice in a row.
            cote = lui if tour.random() < 0.55 else moi
            audio, _ = sons[cote.suivante()]
            cote.dire(audio)
            heure += len(audio) / TAUX + tour.uniform(0.3, 1.5)
        releve(heure)
        print(f"(croissance : appels de la page {fenetre.compte})", file=sys.stderr)
        return releves
    finally:
        d.arreter()
        for nom, valeur in avant.items():
            if valeur is None:
                os.environ.pop(nom, None)
            else:
                os.environ[nom] = valeur


def mesurer_croissance():
    debut = time.monotonic()
    releves = appel()
    minutes = sorted(releves)
    depart = min(m for m in minutes if m >= DEPART / 60)
    print(f"(croissance : {time.monotonic() - debut:.0f} s en tout)", file=sys.stderr)
    return releves[minutes[-1]] - releves[depart]


MESURES = [Mesure("croissance", "Mo", mesurer_croissance, 20)]
