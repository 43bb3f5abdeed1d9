"""Scripts the stand-in `claude` program (tests/doubles/claude) and reads what it saw.

outil = OutilClaude(tmp_path / "claude")      # then put outil.dossier_programme first on PATH
outil.scenario(tours=[reponse("Bon", "jour", attente="suite")])
...                                            # the run holds back after "Bon"
outil.attendre("bloque")
outil.liberer("suite")
"""

from __future__ import annotations

import json
import os
import time
from pathlib import Path

PROGRAMME = Path(__file__).with_name("claude")


def evenement(contenu: dict) -> dict:
    return {"ligne": {"type": "stream_event", "event": contenu, "session_id": "s"}}


def bloc_texte(*fragments: str, index: int = 0, attente: str | None = None) -> list[dict]:
    """A text block with one delta per fragment; `attente` holds back all after the first."""
    etapes = [
        evenement(
            {
                "type": "content_block_start",
                "index": index,
                "content_block": {"type": "text", "text": ""},
            }
        )
    ]
    for rang, fragment in enumerate(fragments):
        if rang == 1 and attente:
            etapes.append({"attendre": attente})
        etapes.append(
            evenement(
                {
                    "type": "content_block_delta",
                    "index": index,
                    "delta": {"type": "text_delta", "text": fragment},
                }
            )
        )
    etapes.append(evenement({"type": "content_block_stop", "index": index}))
    return etapes


def recherche(index: int = 0, genre: str = "server_tool_use") -> list[dict]:
    """A web search: the tool's block, its input arriving in pieces, then its results."""
    return [
        evenement(
            {
                "type": "content_block_start",
                "index": index,
                "content_block": {"type": genre, "id": "srvtoolu_1", "name": "web_search"},
            }
        ),
        evenement(
            {
                "type": "content_block_delta",
                "index": index,
                "delta": {"type": "input_json_delta", "partial_json": '{"query": "meteo'},
            }
        ),
        evenement(
            {
                "type": "content_block_delta",
                "index": index,
                "delta": {"type": "input_json_delta", "partial_json": ' Paris"}'},
            }
        ),
        evenement({"type": "content_block_stop", "index": index}),
        evenement(
            {
                "type": "content_block_start",
                "index": index + 1,
                "content_block": {"type": "web_search_tool_result", "content": []},
            }
        ),
        evenement({"type": "content_block_stop", "index": index + 1}),
    ]


def resultat(total: float | None = 0.01, usage: dict | None = None, **membres) -> dict:
    """The turn's result event; `total=None` leaves `total_cost_usd` out."""
    ligne = {"type": "result", "subtype": "success", "is_error": False, "result": ""}
    if total is not None:
        ligne["total_cost_usd"] = total
    ligne["usage"] = usage if usage is not None else {"input_tokens": 10, "output_tokens": 5}
    ligne.update(membres)
    return {"ligne": ligne}


def erreur(result=None) -> dict:
    ligne = {"type": "result", "subtype": "error_during_execution", "is_error": True}
    if result is not None:
        ligne["result"] = result
    return {"ligne": ligne}


def reponse(*fragments: str, attente: str | None = None, **fin) -> list[dict]:
    """A whole turn as the tool writes it: its start, one text block, the repeat of the whole
    message, then its result (`fin` goes to `resultat`)."""
    texte = "".join(fragments)
    return [
        {"ligne": {"type": "system", "subtype": "init", "tools": ["WebSearch"]}},
        evenement({"type": "message_start", "message": {"role": "assistant", "content": []}}),
        *bloc_texte(*fragments, attente=attente),
        evenement({"type": "message_delta", "delta": {"stop_reason": "end_turn"}}),
        evenement({"type": "message_stop"}),
        {"ligne": {"type": "assistant", "message": {"content": [{"type": "text", "text": texte}]}}},
        resultat(**fin),
    ]


class OutilClaude:
    def __init__(self, dossier: Path):
        self.dossier = Path(dossier)
        self.dossier.mkdir(parents=True, exist_ok=True)
        self.dossier_programme = self.dossier / "bin"
        self.dossier_programme.mkdir(exist_ok=True)
        self.programme = self.dossier_programme / "claude"
        self.programme.symlink_to(PROGRAMME)

    def scenario(self, **plan) -> None:
        """demarrage, tours, statut, connexion: see the program's own description."""
        temporaire = self.dossier / "scenario.json.tmp"
        temporaire.write_text(json.dumps(plan), encoding="utf-8")
        temporaire.replace(self.dossier / "scenario.json")

    def liberer(self, nom: str) -> None:
        (self.dossier / nom).touch()

    def journal(self, quoi: str | None = None) -> list[dict]:
        try:
            octets = (self.dossier / "journal.jsonl").read_bytes()
        except FileNotFoundError:
            return []
        # The program may be halfway through a long line: only whole lines are read.
        notes = [json.loads(ligne) for ligne in octets.split(b"\n")[:-1]]
        return [note for note in notes if quoi is None or note["quoi"] == quoi]

    def attendre(self, quoi: str, nombre: int = 1, delai: float = 10.0) -> list[dict]:
        fin = time.monotonic() + delai
        while len(notes := self.journal(quoi)) < nombre:
            assert time.monotonic() < fin, f"« {quoi} » n'est pas venu ({self.journal()})"
            time.sleep(0.005)
        return notes


def processus_termine(pid: int) -> bool:
    """True once the process is gone and reaped (a zombie still has its folder)."""
    return not os.path.exists(f"/proc/{pid}")
