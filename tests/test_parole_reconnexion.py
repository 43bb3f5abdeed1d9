"""The sound server dies under a running capture and comes back: both sides are said lost while
it is away, reconnect, speech turns into text again, and the process lives on to its normal end.

The capture runs in a child interpreter on a sound server of its own, so that the rest of the
tests keep theirs."""

import json
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

from doubles.invites import erreurs_de_mots, invites
from doubles.lanceur import Application

SERVEUR = Path(__file__).resolve().parents[1] / "outils" / "serveur-son.sh"

ENFANT = r"""
import json, sys, threading, time
import copilote

def attendre(condition, delai):
    fin = time.monotonic() + delai
    while not condition():
        if time.monotonic() > fin:
            raise SystemExit("délai dépassé : " + json.dumps(etat(), ensure_ascii=False))
        time.sleep(0.05)

class Cote:
    def __init__(self, source):
        self.textes, self.statuts = [], []
        self.travail = copilote.Transcription("small", self.textes.append, lambda t: None, self.statuts.append)
        self.ecoute = copilote.Ecoute(self.travail, self.statuts.append, source)
        self.travail.start()
        self.ecoute.start()

lui, moi = Cote("sortie"), Cote("micro")

def etat():
    return {
        "lui": lui.statuts,
        "moi": moi.statuts,
        "textes": [lui.textes, moi.textes],
        "phrases": [lui.ecoute.phrase, moi.ecoute.phrase],
        "generations": [lui.ecoute.generation, moi.ecoute.generation],
    }

def dire(mot):
    print(mot, flush=True)

attendre(lambda: "Whisper prêt" in lui.statuts and "Whisper prêt" in moi.statuts, 60)
attendre(lambda: lui.ecoute.dernier_son > 0 and moi.ecoute.dernier_son > 0, 10)
dire("PRET")
sys.stdin.readline()  # the server was killed
attendre(lambda: lui.ecoute.perdue() and moi.ecoute.perdue(), 3)
dire("PERDUES")
trous = []
def suivre(fini):
    while not fini.is_set():
        if not (lui.ecoute.perdue() and moi.ecoute.perdue()):
            trous.append(time.time())
        time.sleep(0.1)
fini = threading.Event()
suivi = threading.Thread(target=suivre, args=(fini,))
suivi.start()
sys.stdin.readline()  # the server is about to start again
fini.set()
suivi.join()
if trous:
    raise SystemExit("une capture a paru revenue pendant la coupure")
depuis = time.time()
attendre(lambda: lui.ecoute.dernier_son > depuis + 1 and moi.ecoute.dernier_son > depuis + 1, 40)
if lui.ecoute.perdue() or moi.ecoute.perdue():
    raise SystemExit("une capture revenue est encore dite perdue")
dire("RECONNECTE")
attendre(lambda: lui.textes and moi.textes, 40)
dire(json.dumps(etat(), ensure_ascii=False))
"""


def demarrer_serveur(dossier):
    sortie = subprocess.run(
        [str(SERVEUR), "start", str(dossier)], check=True, capture_output=True, text=True
    ).stdout
    env = {}
    for ligne in sortie.splitlines():
        nom, _, valeur = ligne.removeprefix("export ").partition("=")
        env[nom] = valeur
    return env


def test_le_serveur_son_tue_puis_relance(tmp_path):
    dossier = tmp_path / "son"
    env = dict(os.environ, **demarrer_serveur(dossier))
    enfant = subprocess.Popen(
        [sys.executable, "-c", ENFANT, "enfant"],
        env=env,
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        assert enfant.stdout.readline().strip() == "PRET", enfant.stderr.read()
        os.kill(int((dossier / "pulse.pid").read_text()), signal.SIGKILL)
        coupure = time.monotonic()
        enfant.stdin.write("\n")
        enfant.stdin.flush()
        # Both sides are said lost within 3 s, and stay so through a 12 s outage, across the
        # reopenings that it brings.
        assert enfant.stdout.readline().strip() == "PERDUES", enfant.stderr.read()
        time.sleep(max(0.0, 12 - (time.monotonic() - coupure)))
        enfant.stdin.write("\n")
        enfant.stdin.flush()
        subprocess.run([str(SERVEUR), "stop", str(dossier)], check=True)
        demarrer_serveur(dossier)
        assert enfant.stdout.readline().strip() == "RECONNECTE", enfant.stderr.read()
        (fichier, attendu), (fichier_moi, attendu_moi) = invites(2)
        subprocess.run(["paplay", str(fichier)], env=env, check=True, timeout=30)
        subprocess.run(
            ["paplay", "--device=alim_micro", str(fichier_moi)], env=env, check=True, timeout=30
        )
        ligne = enfant.stdout.readline()
        assert ligne, enfant.stderr.read()
        etat = json.loads(ligne)
        assert enfant.wait(timeout=30) == 0, enfant.stderr.read()
    finally:
        enfant.kill()
        subprocess.run([str(SERVEUR), "stop", str(dossier)], check=False)
    assert "Son coupé : reconnexion à la sortie audio…" in etat["lui"]
    assert etat["lui"].count("Écoute : HautParleur") == 2
    textes_lui, textes_moi = etat["textes"]
    assert erreurs_de_mots(attendu, " ".join(textes_lui)) <= 0.5, (textes_lui, attendu)
    assert erreurs_de_mots(attendu_moi, " ".join(textes_moi)) <= 0.5, (textes_moi, attendu_moi)


PERDUS = "[...document.querySelectorAll('.cote-perdu')].map((e) => e.textContent).join(' / ')"
# The two sides' last blocks come a moment apart, so each side is said lost in its own time.
LES_DEUX_PERDUS = f"(() => {{ const dits = {PERDUS}; return dits.includes(' / ') ? dits : ''; }})()"


def test_la_fenetre_dit_les_cotes_perdus_pendant_la_coupure(tmp_path):
    dossier = tmp_path / "son"
    env = demarrer_serveur(dossier)
    try:
        with Application(tmp_path / "appli", environnement=env) as appli:
            appli.pret()
            # Listening, for the microphone is closed in standby.
            assert appli.appeler("ecoute", True) == {"valeur": "ecoute"}
            time.sleep(3)  # both captures run and deliver
            assert appli.js(PERDUS) == ""
            os.kill(int((dossier / "pulse.pid").read_text()), signal.SIGKILL)
            coupure = time.monotonic()
            dits = appli.attendre(LES_DEUX_PERDUS, delai=3)
            assert time.monotonic() - coupure < 3.2
            assert dits == "son de l'appel perdu / micro perdu"
            time.sleep(max(0.0, 12 - (time.monotonic() - coupure)))
            assert appli.js(PERDUS) == dits
            subprocess.run([str(SERVEUR), "stop", str(dossier)], check=True)
            demarrer_serveur(dossier)
            # Back, each side in its own time, and neither is said lost any more.
            appli.attendre(f"!{PERDUS}", delai=40)
            appli.fermer()
            assert appli.fin() == 0
    finally:
        subprocess.run([str(SERVEUR), "stop", str(dossier)], check=False)


ENFANT_LAISSE = r"""
import gc, json, sys, time
import copilote

statuts = []
travail = copilote.Transcription("small", lambda t: None, lambda t: None, lambda t: None)
ecoute = copilote.Ecoute(travail, statuts.append, "sortie")
print("PRET", flush=True)
sys.stdin.readline()  # the server is stopped
ecoute.start()
time.sleep(0.5)  # its reader waits on the server for the output's name
debut = time.monotonic()
del ecoute
gc.collect()
print(json.dumps({"arret": time.monotonic() - debut, "statuts": statuts}), flush=True)
sys.stdin.readline()  # the server goes on, and lets the reader go
time.sleep(3)
print(json.dumps(statuts), flush=True)
"""


def test_une_ecoute_detruite_sous_un_lecteur_bloque_n_est_plus_touchee(tmp_path):
    """A reader that the stopped sound server holds is left behind when its capture goes; once
    the server lets it go, it reaches nothing of the capture that is no more."""
    dossier = tmp_path / "son"
    env = dict(os.environ, **demarrer_serveur(dossier))
    serveur = int((dossier / "pulse.pid").read_text())
    enfant = subprocess.Popen(
        [sys.executable, "-c", ENFANT_LAISSE],
        env=env,
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )

    def suite():
        ligne = enfant.stdout.readline()
        assert ligne, (enfant.wait(timeout=10), enfant.stderr.read())
        return ligne.strip()

    try:
        assert suite() == "PRET"
        os.kill(serveur, signal.SIGSTOP)
        try:
            enfant.stdin.write("\n")
            enfant.stdin.flush()
            detruite = json.loads(suite())
        finally:
            os.kill(serveur, signal.SIGCONT)
        enfant.stdin.write("\n")
        enfant.stdin.flush()
        apres = json.loads(suite())
        assert enfant.wait(timeout=30) == 0, enfant.stderr.read()
    finally:
        enfant.kill()
        subprocess.run([str(SERVEUR), "stop", str(dossier)], check=False)
    assert detruite["arret"] > 1.9  # the reader was held, and left behind
    assert apres == detruite["statuts"] == []
