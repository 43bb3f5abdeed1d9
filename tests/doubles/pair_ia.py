"""A loopback AI service: the Anthropic Messages API (streamed and not) and OpenAI-style chat
completions (streamed, `/models`, error statuses and bodies), every answer scripted.

    with PairIA(messages_sse("Bon", RETENUE, "jour")) as pair:
        ...                       # "Bon" arrives, "jour" only once pair.liberer() is called
        requete = pair.attendre(1)[0]

An answer is a status, headers and a list of steps written in order: bytes go out at once as one
chunk of the body, RETENUE holds the rest until `liberer`, a number waits that many seconds.
Answers are used in the order given, then `defaut`. While it holds or waits the peer watches its
connection, so a client that hangs up mid-answer is seen (`fermetures`, `attendre_fermeture`).
Bodies are chunked, so a connection can carry several requests.
"""

from __future__ import annotations

import json
import select
import socket
import time
from dataclasses import dataclass, field

import pytest

from doubles.pair_http import Enregistreur, PairHttp
from doubles.pair_http import Requete, adresse_refusee  # noqa: F401  (the tests take them here)

RETENUE = object()  # a step: hold the rest of the answer until `liberer`
RECHERCHE = object()  # in `messages_sse`: the model runs a web search here


@dataclass
class Reponse:
    statut: int = 200
    entetes: dict[str, str] = field(default_factory=dict)
    etapes: list = field(default_factory=list)  # bytes, RETENUE or seconds to wait
    tete_retenue: bool = False  # even the status line waits for `liberer`
    brut: bytes | None = None  # written as is instead of an HTTP reply, then the peer hangs up
    coupee: bool = False  # hang up after the steps, the body left unfinished


class _Raccroche(Exception):
    pass


class Gestionnaire(Enregistreur):
    def _raccroche(self) -> bool:
        lisible, _, _ = select.select([self.connection], [], [], 0)
        if not lisible:
            return False
        try:
            return self.connection.recv(1, socket.MSG_PEEK) == b""
        except OSError:
            return True

    def _patienter(self, jusqu_a) -> None:
        while not jusqu_a():
            if self._raccroche():
                raise _Raccroche
            time.sleep(0.01)

    def _ecrire(self, donnees: bytes) -> None:
        try:
            self.wfile.write(donnees)
            self.wfile.flush()
        except OSError:
            raise _Raccroche from None
        self.pair._noter_ecriture(donnees)

    def _repondre(self, reponse: Reponse) -> None:
        if reponse.brut is not None:
            self.wfile.write(reponse.brut)
            self.close_connection = True
            return
        liberation = self.pair._liberation
        try:
            if reponse.tete_retenue:
                self._patienter(liberation.is_set)
            self.send_response(reponse.statut)
            for nom, valeur in reponse.entetes.items():
                self.send_header(nom, valeur)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self._ecrire(b"")
            for etape in reponse.etapes:
                if etape is RETENUE:
                    self._patienter(liberation.is_set)
                elif isinstance(etape, (int, float)):
                    fin = time.monotonic() + etape
                    self._patienter(lambda fin=fin: time.monotonic() >= fin)
                elif etape:
                    self._ecrire(b"%x\r\n%s\r\n" % (len(etape), etape))
            if reponse.coupee:
                self.close_connection = True
                return
            self._ecrire(b"0\r\n\r\n")
        except _Raccroche:
            self.close_connection = True
            self.pair._noter_fermeture()

    do_GET = do_POST = Enregistreur._traiter


class PairIA(PairHttp):
    gestionnaire = Gestionnaire

    def __init__(self, *reponses: Reponse, defaut: Reponse | None = None):
        self._fermetures = 0
        self._ecritures: list[tuple[float, bytes]] = []
        super().__init__(*reponses, defaut=defaut or erreur(500, "pas de réponse prévue"))

    @property
    def fermetures(self) -> int:
        """How many answers the client hung up on before their end."""
        with self._verrou:
            return self._fermetures

    def attendre_fermeture(self, nombre: int = 1, delai: float = 5.0) -> None:
        with self._verrou:
            if not self._verrou.wait_for(lambda: self._fermetures >= nombre, delai):
                raise AssertionError(f"pas de {nombre} fermeture(s) en {delai} s")

    @property
    def ecritures(self) -> list[tuple[float, bytes]]:
        """Each piece of answer written, with the `time.perf_counter()` at which it was sent."""
        with self._verrou:
            return list(self._ecritures)

    def _noter_ecriture(self, donnees: bytes) -> None:
        with self._verrou:
            self._ecritures.append((time.perf_counter(), donnees))

    def _noter_fermeture(self) -> None:
        with self._verrou:
            self._fermetures += 1
            self._verrou.notify_all()


def _json(valeur) -> bytes:
    return json.dumps(valeur, ensure_ascii=False).encode()


def erreur(statut: int, corps: str | bytes, type_contenu: str = "text/plain") -> Reponse:
    donnees = corps.encode() if isinstance(corps, str) else corps
    return Reponse(statut, {"Content-Type": type_contenu}, [donnees])


def json_reponse(valeur, statut: int = 200) -> Reponse:
    return Reponse(statut, {"Content-Type": "application/json"}, [_json(valeur)])


# The Anthropic Messages API.


def erreur_anthropic(statut: int, message: str, genre: str = "api_error") -> Reponse:
    corps = {"type": "error", "error": {"type": genre, "message": message}}
    return json_reponse(corps, statut)


def message_json(texte: str = "OK", modele: str = "claude-haiku-5-5") -> Reponse:
    """The answer of a request that is not streamed."""
    return json_reponse(
        {
            "id": "msg_test",
            "type": "message",
            "role": "assistant",
            "model": modele,
            "content": [{"type": "text", "text": texte}],
            "stop_reason": "end_turn",
            "stop_sequence": None,
            "usage": {"input_tokens": 5, "output_tokens": 1},
        }
    )


def evenement_sse(nom: str, donnees) -> bytes:
    return b"event: %s\ndata: %s\n\n" % (nom.encode(), _json(donnees))


def messages_sse(*morceaux, arret: str = "end_turn", usage: dict | None = None) -> Reponse:
    """A streamed answer: each text is one text delta, RECHERCHE a web search (its tool use and
    result blocks), RETENUE a hold, a number a wait, bytes written as they are. `usage` holds the
    counters of the answer (input_tokens, output_tokens, cache_creation_input_tokens,
    cache_read_input_tokens, web_search_requests)."""
    usage = usage or {}
    depart = {
        "input_tokens": usage.get("input_tokens", 10),
        "output_tokens": 1,
        "cache_creation_input_tokens": usage.get("cache_creation_input_tokens", 0),
        "cache_read_input_tokens": usage.get("cache_read_input_tokens", 0),
    }
    message = {
        "id": "msg_test",
        "type": "message",
        "role": "assistant",
        "model": "claude-test",
        "content": [],
        "stop_reason": None,
        "stop_sequence": None,
        "usage": depart,
    }
    etapes = [evenement_sse("message_start", {"type": "message_start", "message": message})]
    index = -1
    texte_ouvert = False

    def fermer_bloc():
        etapes.append(
            evenement_sse("content_block_stop", {"type": "content_block_stop", "index": index})
        )

    def ouvrir_bloc(bloc):
        nonlocal index
        index += 1
        debut = {"type": "content_block_start", "index": index, "content_block": bloc}
        etapes.append(evenement_sse("content_block_start", debut))

    for morceau in morceaux:
        if isinstance(morceau, str):
            if not texte_ouvert:
                ouvrir_bloc({"type": "text", "text": ""})
                texte_ouvert = True
            delta = {"type": "text_delta", "text": morceau}
            etapes.append(
                evenement_sse(
                    "content_block_delta",
                    {"type": "content_block_delta", "index": index, "delta": delta},
                )
            )
        elif morceau is RECHERCHE:
            if texte_ouvert:
                fermer_bloc()
                texte_ouvert = False
            outil = f"srvtoolu_{index + 1}"
            ouvrir_bloc({"type": "server_tool_use", "id": outil, "name": "web_search", "input": {}})
            delta = {"type": "input_json_delta", "partial_json": '{"query": "météo"}'}
            etapes.append(
                evenement_sse(
                    "content_block_delta",
                    {"type": "content_block_delta", "index": index, "delta": delta},
                )
            )
            fermer_bloc()
            resultat = {
                "type": "web_search_result",
                "url": "https://exemple.test/",
                "title": "Exemple",
                "encrypted_content": "chiffre",
                "page_age": None,
            }
            ouvrir_bloc(
                {"type": "web_search_tool_result", "tool_use_id": outil, "content": [resultat]}
            )
            fermer_bloc()
        else:
            etapes.append(morceau)
    if texte_ouvert:
        fermer_bloc()
    fin = {"output_tokens": usage.get("output_tokens", 5)}
    if "web_search_requests" in usage:
        fin["server_tool_use"] = {"web_search_requests": usage["web_search_requests"]}
    etapes.append(
        evenement_sse(
            "message_delta",
            {
                "type": "message_delta",
                "delta": {"stop_reason": arret, "stop_sequence": None},
                "usage": fin,
            },
        )
    )
    etapes.append(evenement_sse("message_stop", {"type": "message_stop"}))
    return Reponse(200, {"Content-Type": "text/event-stream"}, etapes)


# OpenAI-style chat completions.


def morceau_chat(texte: str | None = None, **autres) -> dict:
    delta = {} if texte is None else {"content": texte}
    return {"choices": [{"index": 0, "delta": delta}], **autres}


def chat_sse(*morceaux, usage: dict | None = None, fin: bool = True) -> Reponse:
    """A streamed chat answer: each text is one chunk's delta content, a dict a whole chunk,
    bytes written as they are, RETENUE a hold, a number a wait. `usage` goes in a last chunk
    without choices; `fin` ends with "[DONE]"."""
    etapes = []
    for morceau in morceaux:
        if isinstance(morceau, str):
            etapes.append(b"data: %s\n\n" % _json(morceau_chat(morceau)))
        elif isinstance(morceau, dict):
            etapes.append(b"data: %s\n\n" % _json(morceau))
        else:
            etapes.append(morceau)
    if usage is not None:
        etapes.append(b"data: %s\n\n" % _json({"choices": [], "usage": usage}))
    if fin:
        etapes.append(b"data: [DONE]\n\n")
    return Reponse(200, {"Content-Type": "text/event-stream"}, etapes)


def modeles(*identifiants: str) -> Reponse:
    return json_reponse(
        {"object": "list", "data": [{"id": i, "object": "model"} for i in identifiants]}
    )


@pytest.fixture(name="anthropic")
def service_anthropic():
    """A loopback Anthropic service that every Anthropic client of the process reaches."""
    import moteurs

    with PairIA() as service:
        avant = moteurs._adresse_api(service.url)
        yield service
        moteurs._adresse_api(avant)
