"""A loopback HTTP peer: it records every request and answers each one as a test says.

    with PairHttp(Reponse(retenue=True), Reponse(statut=500)) as pair:
        ...                       # first request held until pair.liberer(), second gets 500
        requete = pair.attendre(2)[0]

Answers are used in order, then `defaut` for every later request. A request is recorded as
soon as its body has arrived, before it is answered. Another peer builds on this one by giving
its own handler (`gestionnaire`, an `Enregistreur` that writes its own kind of answer).
"""

from __future__ import annotations

import json
import socket
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Self


@dataclass
class Reponse:
    statut: int = 200
    entetes: dict[str, str] = field(default_factory=dict)
    corps: bytes = b""
    attente: float = 0.0  # seconds before answering
    retenue: bool = False  # answered only once `liberer` is called
    brut: bytes | None = None  # written as is instead of an HTTP reply, then the peer hangs up


@dataclass
class Requete:
    methode: str
    chemin: str
    entetes: dict[str, str]  # names in lower case
    corps: bytes
    recue: float  # time.monotonic() when the body had arrived

    def json(self):
        return json.loads(self.corps)


class Enregistreur(BaseHTTPRequestHandler):
    """Records each request with its peer (`pair`), then writes the peer's next answer with
    `_repondre`, which each peer's handler defines."""

    protocol_version = "HTTP/1.1"
    pair: PairHttp

    def log_message(self, *_):
        pass

    def _traiter(self):
        longueur = int(self.headers.get("content-length") or 0)
        corps = self.rfile.read(longueur)
        entetes = {nom.lower(): valeur for nom, valeur in self.headers.items()}
        self.pair._noter(Requete(self.command, self.path, entetes, corps, time.monotonic()))
        self._repondre(self.pair._suivante())

    def _repondre(self, reponse) -> None:
        raise NotImplementedError


class Gestionnaire(Enregistreur):
    def _repondre(self, reponse: Reponse) -> None:
        if reponse.retenue:
            self.pair._liberation.wait()
        if reponse.attente:
            time.sleep(reponse.attente)
        if reponse.brut is not None:
            self.wfile.write(reponse.brut)
            self.close_connection = True
            return
        self.send_response(reponse.statut)
        for nom, valeur in reponse.entetes.items():
            self.send_header(nom, valeur)
        self.send_header("Content-Length", str(len(reponse.corps)))
        self.end_headers()
        self.wfile.write(reponse.corps)

    do_GET = do_POST = do_PUT = do_DELETE = Enregistreur._traiter


class PairHttp:
    gestionnaire: type[Enregistreur] = Gestionnaire

    def __init__(self, *reponses: Reponse, defaut: Reponse | None = None):
        self._verrou = threading.Condition()
        self._reponses = list(reponses)
        self._defaut = defaut or Reponse()
        self._requetes: list[Requete] = []
        self._liberation = threading.Event()
        gestionnaire = type("Gestionnaire", (self.gestionnaire,), {"pair": self})
        self._serveur = ThreadingHTTPServer(("127.0.0.1", 0), gestionnaire)
        self._serveur.daemon_threads = True
        self._serveur.handle_error = lambda *_: None  # a client that hung up is no failure
        self._fil = threading.Thread(target=self._serveur.serve_forever, args=(0.02,), daemon=True)
        self._fil.start()

    @property
    def url(self) -> str:
        return f"http://127.0.0.1:{self._serveur.server_port}"

    @property
    def requetes(self) -> list[Requete]:
        with self._verrou:
            return list(self._requetes)

    def repondre(self, *reponses) -> None:
        """Adds answers after those not used yet."""
        with self._verrou:
            self._reponses.extend(reponses)

    def attendre(self, nombre: int, delai: float = 5.0) -> list[Requete]:
        """The requests once there are at least `nombre`; AssertionError after `delai`."""
        with self._verrou:
            if not self._verrou.wait_for(lambda: len(self._requetes) >= nombre, delai):
                raise AssertionError(
                    f"{len(self._requetes)} requête(s) reçue(s) en {delai} s, {nombre} attendue(s)"
                )
            return list(self._requetes)

    def silence(self, duree: float) -> list[Requete]:
        """Waits `duree` and returns the requests that arrived meanwhile."""
        avant = len(self.requetes)
        time.sleep(duree)
        return self.requetes[avant:]

    def liberer(self) -> None:
        """Ends every hold, and every later one."""
        self._liberation.set()

    def fermer(self) -> None:
        self.liberer()
        self._serveur.shutdown()
        self._serveur.server_close()

    def __enter__(self) -> Self:
        return self

    def __exit__(self, *_) -> None:
        self.fermer()

    def _suivante(self):
        with self._verrou:
            return self._reponses.pop(0) if self._reponses else self._defaut

    def _noter(self, requete: Requete) -> None:
        with self._verrou:
            self._requetes.append(requete)
            self._verrou.notify_all()


def adresse_refusee() -> str:
    """An address on the loopback interface where nothing listens."""
    with socket.socket() as prise:
        prise.bind(("127.0.0.1", 0))
        port = prise.getsockname()[1]
    return f"http://127.0.0.1:{port}"
