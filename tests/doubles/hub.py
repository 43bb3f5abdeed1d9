"""A model site on the loopback interface, as the model libraries' download client sees one.

    with SiteDeModeles({"openai/whisper-medium": dossier}, debit=30) as site:
        env = {"HF_ENDPOINT": site.url}   # the download client asks it, and nothing else
        ...
        site.demandes                     # the paths asked, in order

It serves each repository named from a folder of files (repository name → folder), at most
`debit` megabytes a second; any other repository, or every one when `refus` is set, gets that
status (404 unless said otherwise). With `coupure`, every file's download is cut halfway, and each resumption at once.
"""

from __future__ import annotations

import hashlib
import importlib.util
import json
import os
import socket
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import unquote, urlsplit

REVISION = "0" * 40
MORCEAU = 1 << 20


class SiteDeModeles:
    def __init__(
        self,
        depots: dict[str, Path] | None = None,
        debit: float = 0,
        refus: int = 0,
        coupure: bool = False,
    ):
        self.depots = {nom: Path(dossier) for nom, dossier in (depots or {}).items()}
        self.debit, self.refus, self.coupure = debit, refus, coupure
        self.demandes: list[str] = []
        site = self

        class Gestionnaire(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *_):
                pass

            def do_HEAD(self):
                site._repondre(self, corps=False)

            def do_GET(self):
                site._repondre(self, corps=True)

        self._serveur = ThreadingHTTPServer(("127.0.0.1", 0), Gestionnaire)
        self.url = f"http://127.0.0.1:{self._serveur.server_address[1]}"
        self._fil = threading.Thread(target=self._serveur.serve_forever, daemon=True)

    def __enter__(self) -> SiteDeModeles:
        self._fil.start()
        return self

    def __exit__(self, *_):
        self._serveur.shutdown()
        self._serveur.server_close()

    def _fichiers(self, depot: str) -> dict[str, Path]:
        dossier = self.depots[depot]
        return {f.name: f for f in sorted(dossier.iterdir()) if f.is_file()}

    def _repondre(self, requete: BaseHTTPRequestHandler, corps: bool):
        chemin = unquote(urlsplit(requete.path).path)
        self.demandes.append(chemin)
        depot, reste = self._depot_de(chemin)
        if depot is None or self.refus:
            return self._envoyer(requete, self.refus or 404, {}, b"{}", corps)
        fichiers = self._fichiers(depot)
        if reste.startswith("revision/"):
            info = {"id": depot, "sha": REVISION, "siblings": [{"rfilename": n} for n in fichiers]}
            return self._json(requete, info, corps)
        if reste.startswith("tree/"):
            arbre = [
                {"type": "file", "path": n, "size": f.stat().st_size, "oid": _empreinte(n)}
                for n, f in fichiers.items()
            ]
            return self._json(requete, arbre, corps)
        nom = reste.rsplit("/", 1)[-1]
        if not reste.startswith("resolve/") or nom not in fichiers:
            return self._envoyer(requete, 404, {}, b"{}", corps)
        fichier = fichiers[nom]
        if self.coupure and requete.headers.get("Range"):  # a resumption: cut at once
            requete.close_connection = True
            requete.connection.shutdown(socket.SHUT_RDWR)
            return
        entetes = {"X-Repo-Commit": REVISION, "ETag": f'"{_empreinte(nom)}"'}
        taille = fichier.stat().st_size
        requete.send_response(200)
        for cle, valeur in {**entetes, "Content-Length": str(taille)}.items():
            requete.send_header(cle, valeur)
        requete.end_headers()
        if not corps:
            return
        with fichier.open("rb") as source:
            if self.coupure:
                requete.wfile.write(source.read(taille // 2))
                requete.wfile.flush()
                requete.close_connection = True
                requete.connection.shutdown(socket.SHUT_RDWR)
                return
            while bloc := source.read(MORCEAU):
                requete.wfile.write(bloc)
                if self.debit:
                    time.sleep(len(bloc) / (self.debit * 1_000_000))

    def _depot_de(self, chemin: str):
        for depot in self.depots:
            for prefixe in (f"/api/models/{depot}/", f"/{depot}/"):
                if chemin.startswith(prefixe):
                    return depot, chemin[len(prefixe) :]
        return None, ""

    def _json(self, requete, valeur, corps):
        self._envoyer(
            requete, 200, {"Content-Type": "application/json"}, json.dumps(valeur).encode(), corps
        )

    def _envoyer(self, requete, statut, entetes, donnees, corps):
        requete.send_response(statut)
        for cle, valeur in {**entetes, "Content-Length": str(len(donnees))}.items():
            requete.send_header(cle, valeur)
        requete.end_headers()
        if corps:
            requete.wfile.write(donnees)


def _empreinte(nom: str) -> str:
    return hashlib.sha1(nom.encode()).hexdigest()


PARAKEET = "models--istupakov--parakeet-tdt-0.6b-v3-onnx"


def cache_sans_parakeet(dossier: Path) -> Path:
    """A model cache in `dossier` that holds every model of the test world's own but Parakeet,
    so that Parakeet is refused wherever the tests run, as on a machine that cannot fetch it."""
    partage = Path(os.environ["HF_HUB_CACHE"])
    cache = Path(dossier) / "cache-sans-parakeet"
    cache.mkdir(exist_ok=True)
    for entree in partage.glob("models--*"):
        if entree.name != PARAKEET and not (cache / entree.name).exists():
            (cache / entree.name).symlink_to(entree)
    return cache


def preparation():
    """The set-up's model module, outils/modeles.py, as ./lancer runs it before a start."""
    chemin = Path(__file__).resolve().parents[2] / "outils" / "modeles.py"
    spec = importlib.util.spec_from_file_location("preparation_des_modeles", chemin)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
