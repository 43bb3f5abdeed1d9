"""The page: one page event's round trip in the real window, from the event loop's call to the
page's handler and back, which the live road pays for every pair it forwards."""

import json
import math
import time

import copilote
import webview
from commun import Mesure, orchestre

CHAUFFE = 20
EVENEMENTS = 200


def _bloc(i):
    """A final block of live cards, as the live road sends one for a heard question."""
    titre = f"Quel est le délai de livraison pour la commande {i} ?"
    carte = {
        "genre": "fiche",
        "cle": f"fiche|{titre}",
        "titre": titre,
        "demande": titre,
        "reponse": "Quarante-huit heures ouvrées partout en France, sans frais au-delà de 200 €.",
        "mots_cles": ["livraison", "délai"],
    }
    return {"id": i, "final": True, "cartes": [carte]}


def orchestre_et_fenetre():
    """An orchestrator without AI, and the main window as the application makes it: the page
    reaches the bridge's methods only."""
    copilote.PREFS.write_text(json.dumps({"moteur": "aucun", "accueil_fait": True}), "utf-8")
    d = orchestre()
    api = copilote.Api(d)
    fenetre = webview.create_window(
        "Tavelune", str(copilote.RESSOURCES / "interface.html"), js_api=None, width=520, height=860
    )
    for nom in copilote.Api.PUBLIQUES:
        fenetre.expose(getattr(api, nom))
    d.fenetre = fenetre
    return d, fenetre


def attendre_la_page(fenetre):
    """Until the page is loaded and takes its events."""
    if not fenetre.events.loaded.wait(60):
        raise RuntimeError("la page ne s'est pas chargée")
    fin = time.monotonic() + 30
    while not fenetre.evaluate_js("typeof distribuerEvenement === 'function'"):
        if time.monotonic() > fin:
            raise RuntimeError("la page n'a jamais pris ses événements")
        time.sleep(0.05)


def fermer(d, fenetre):
    d.arreter()
    # The toolkit keeps its windows for the process: the bridge is let go before it ends.
    fenetre._functions.clear()


def mesurer_page():
    d, fenetre = orchestre_et_fenetre()
    durees, echecs = [], []

    def mesurer():
        try:
            attendre_la_page(fenetre)
            for i in range(CHAUFFE + EVENEMENTS):
                debut = time.perf_counter()
                d.vers_js("direct", _bloc(i))
                durees.append(time.perf_counter() - debut)
            dernier = _bloc(i)["cartes"][0]["titre"]
            if dernier not in fenetre.evaluate_js("document.getElementById('direct').innerText"):
                raise RuntimeError("la page n'a pas montré les fiches envoyées")
        except Exception as e:
            echecs.append(e)
        finally:
            fenetre.destroy()

    try:
        webview.start(mesurer, http_server=True)
    finally:
        fermer(d, fenetre)
    if echecs:
        raise echecs[0]
    rangees = sorted(durees[CHAUFFE:])
    return rangees[math.ceil(0.95 * len(rangees)) - 1] * 1e3


MESURES = [Mesure("page", "ms", mesurer_page)]
