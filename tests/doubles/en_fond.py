"""A call run on a thread of its own, for tests that watch what it hands over meanwhile."""

import queue
import threading


def lancer(appel):
    """Runs `appel(rappel)` on a thread of its own; its pieces come through the queue."""
    morceaux = queue.Queue()
    fin = {}

    def corps():
        try:
            fin["resultat"] = appel(morceaux.put)
        except Exception as e:
            fin["erreur"] = e

    fil = threading.Thread(target=corps)
    fil.start()
    return morceaux, fil, fin
