"""What the open window costs when nothing is said: the share of one core that the process
takes in standby (listening off), and that the page's web process takes in standby and while
listening hears only silence.

The main window is made as the page row makes it and started as the application starts it,
models and watchers included; the figures are the processes' own CPU times, read once the
start-up is over."""

import os
import threading
import time
from pathlib import Path

import copilote
import webview
from commun import Mesure
from page import attendre_la_page, fermer, orchestre_et_fenetre

VEILLE = 60.0  # seconds of standby measured
SILENCE = 30.0  # seconds of listening to silence measured
REPOS = 10.0  # seconds left after the start-up, for what it set going to end
TICS = os.sysconf("SC_CLK_TCK")


def temps_cpu(pid):
    """Seconds of CPU that the process has used, its own and the kernel's for it."""
    champs = Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()
    return (int(champs[11]) + int(champs[12])) / TICS


def processus_de_la_page():
    """The web processes that the toolkit started for our window, among our descendants."""
    enfants = {}
    for dossier in Path("/proc").iterdir():
        if not dossier.name.isdigit():
            continue
        try:
            stat = (dossier / "stat").read_text()
        except OSError:
            continue
        nom, _, reste = stat.partition("(")[2].rpartition(")")
        enfants.setdefault(int(reste.split()[1]), []).append((int(dossier.name), nom))
    trouves, a_voir = [], [os.getpid()]
    while a_voir:
        for pid, nom in enfants.get(a_voir.pop(), []):
            a_voir.append(pid)
            if nom.startswith("WebKitWebProces"):
                trouves.append(pid)
    if not trouves:
        raise RuntimeError("aucun processus web de la fenêtre")
    return trouves


def parts_d_un_coeur(duree, pids):
    """The share of one core, in %, that each process of `pids` takes over `duree` seconds."""
    avant = [temps_cpu(p) for p in pids]
    debut = time.monotonic()
    time.sleep(duree)
    ecoule = time.monotonic() - debut
    return [100 * (temps_cpu(p) - a) / ecoule for p, a in zip(pids, avant)]


_parts = {}


def parts():
    if _parts:
        return _parts
    d, fenetre = orchestre_et_fenetre()
    demarrage = threading.Thread(target=d.demarrer, name="démarrage")
    echecs = []

    def mesurer():
        try:
            attendre_la_page(fenetre)
            demarrage.start()
            # Standby is measured once the start-up's work is over: the matcher's index built
            # and both sides' recognisers loaded.
            api = copilote.Api(d)
            fin = time.monotonic() + 300

            def demarre():
                cotes = api.etat()["transcription"].values()
                pret = d.rapprocheur is not None and d.rapprocheur.pret
                return pret and all(c["etat"] != "chargement" for c in cotes)

            while not demarre():
                if time.monotonic() > fin:
                    raise RuntimeError("le démarrage ne s'est jamais achevé")
                time.sleep(0.1)
            time.sleep(REPOS)
            if d.ecoute_active:
                raise RuntimeError("l'écoute est active au démarrage")
            pages = processus_de_la_page()
            soi, *web = parts_d_un_coeur(VEILLE, [os.getpid(), *pages])
            _parts["veille"], _parts["veille_page"] = soi, sum(web)
            d.activer_ecoute(True)
            time.sleep(2)
            soi, *web = parts_d_un_coeur(SILENCE, [os.getpid(), *pages])
            _parts["silence"], _parts["silence_page"] = soi, sum(web)
            d.activer_ecoute(False)
        except Exception as e:
            echecs.append(e)
        finally:
            # The loop lets go of the page before it closes: a call under way would never end.
            d.fenetre = None
            time.sleep(1)
            fenetre.destroy()

    try:
        webview.start(mesurer, http_server=True)
    finally:
        fermer(d, fenetre)
        if demarrage.is_alive():
            demarrage.join()
    if echecs:
        raise echecs[0]
    return _parts


MESURES = [
    Mesure("veille", "%", lambda: parts()["veille"], 3),
    Mesure("veille_page", "%", lambda: parts()["veille_page"]),
    Mesure("silence", "%", lambda: parts()["silence"]),
    Mesure("silence_page", "%", lambda: parts()["silence_page"], 2),
]
